#!/usr/bin/env python3
"""What quillbeam-capture costs beside the tool a user would pick instead.

  capture_cost.py BUILD [--seconds 60] [--cameras 2] [--memory-cameras 8]

CPU: simulated 1280x720 25 fps cameras (their CPU not counted), each saving
every 5 s; quillbeam-capture for all of them against one
`ffmpeg -i URL -vf fps=1/5 -update 1 out.jpg` per camera, run one after the
other in the same run, user and system CPU of the processes over the same
seconds. Memory: the resident set of quillbeam-capture with --memory-cameras
such cameras against the windowed program showing them (on an Xvfb display,
as a user with a desktop runs it), each after a 20 s warm-up.
"""
import argparse
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime, stime, cutime, cstime: fields 14-17 of stat, 12-15 after the name.
    return sum(int(x) for x in fields[11:15]) / TICKS


def resident_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def start_camera(build):
    cam = subprocess.Popen([f"{build}/tools/testcam/quillbeam-testcam", "--port", "0",
                            "--size", "1280x720", "--fps", "25"],
                           stdout=subprocess.PIPE, text=True)
    line = cam.stdout.readline()
    match = re.search(r"listening on (\S+)", line)
    if not match:
        sys.exit(f"the simulated camera did not start: {line!r}")
    return cam, match.group(1)


def store_cameras(build, home, addresses, folder):
    """Stores each camera with Auto Save on, every 5 s, through quillbeam-reg."""
    lines = ["Windows Registry Editor Version 5.00", ""]
    for i, address in enumerate(addresses):
        key = f"http://{address}/axis-cgi/mjpg/video.cgi"
        lines += [f"[HKEY_CURRENT_USER\\Software\\_TARNWICK\\Quillbeam\\{key}]",
                  '"AUS"=dword:00000001', '"OFS"="5"',
                  f'"FIL"="{folder}"', f'"FIN"="camera{i}"', ""]
    reg = os.path.join(home, "cameras.reg")
    with open(reg, "w") as f:
        f.write("\r\n".join(lines))
    env = dict(os.environ, XDG_CONFIG_HOME=f"{home}/config")
    subprocess.run([f"{build}/tools/reg/quillbeam-reg", "import", reg], env=env, check=True,
                   stdout=subprocess.DEVNULL)


def measure(command, env, seconds, warmup=5):
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    time.sleep(warmup)
    start = cpu_seconds(proc.pid)
    time.sleep(seconds)
    used = cpu_seconds(proc.pid) - start
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=10)
    return used


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--cameras", type=int, default=2)
    parser.add_argument("--memory-cameras", type=int, default=8)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    home = tempfile.mkdtemp(prefix="capture-cost-")
    cams = []
    try:
        cams = [start_camera(build) for _ in range(max(args.cameras, args.memory_cameras))]
        addresses = [address for _, address in cams]
        env = dict(os.environ, XDG_CONFIG_HOME=f"{home}/config", XDG_STATE_HOME=f"{home}/state",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/no-bus")
        env.pop("DISPLAY", None)
        folder = os.path.join(home, "pictures")
        os.makedirs(folder)

        store_cameras(build, home, addresses[:args.cameras], folder)
        service = measure([f"{build}/service/quillbeam-capture"], env, args.seconds)
        saved = sorted(f for f in os.listdir(folder) if f.startswith("camera"))
        if len(saved) != args.cameras:
            sys.exit(f"quillbeam-capture saved {saved}, not one image per camera")
        ffmpeg = 0.0
        procs = []
        for i, address in enumerate(addresses[:args.cameras]):
            procs.append(subprocess.Popen(
                ["ffmpeg", "-loglevel", "error", "-y", "-i",
                 f"http://{address}/axis-cgi/mjpg/video.cgi", "-vf", "fps=1/5", "-update", "1",
                 os.path.join(folder, f"ffmpeg{i}.jpg")],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(5)
        starts = [cpu_seconds(p.pid) for p in procs]
        time.sleep(args.seconds)
        ffmpeg = sum(cpu_seconds(p.pid) - s for p, s in zip(procs, starts))
        for p in procs:
            p.terminate()
            p.wait(timeout=10)
        print(f"| {args.cameras} cameras, 1280x720 25 fps, saving every 5 s | quillbeam-capture "
              f"{service / args.seconds * 100:.1f} % of a core | ffmpeg "
              f"{ffmpeg / args.seconds * 100:.1f} % | ratio {service / ffmpeg:.3f} |")

        # Memory: the same cameras, all of them, run by the service and shown by the program.
        shutil.rmtree(f"{home}/config")
        store_cameras(build, home, addresses[:args.memory_cameras], folder)
        service = subprocess.Popen([f"{build}/service/quillbeam-capture"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(20)
        service_rss = resident_mib(service.pid)
        service.terminate()
        service.wait(timeout=10)
        xvfb = shutil.which("xvfb-run")
        windowed_rss = float("nan")
        if xvfb:
            os.makedirs(f"{home}/run", exist_ok=True)
            program = subprocess.Popen(
                [xvfb, "-a", "-s", "-screen 0 3840x2400x24", f"{build}/app/quillbeam"] + addresses[
                    :args.memory_cameras],
                env=dict(env, QT_QPA_PLATFORM="xcb"), cwd=f"{home}/run",
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(20)
            found = subprocess.run(["pgrep", "-f", "-n", f"{build}/app/quillbeam"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                windowed_rss = resident_mib(int(found[0]))
                os.kill(int(found[0]), signal.SIGKILL)
            program.wait(timeout=20)
        print(f"| {args.memory_cameras} cameras: resident memory | quillbeam-capture "
              f"{service_rss:.0f} MiB | quillbeam showing them {windowed_rss:.0f} MiB | ratio "
              f"{service_rss / windowed_rss:.2f} |")
    finally:
        for cam, _ in cams:
            cam.terminate()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
