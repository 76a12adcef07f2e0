#!/usr/bin/python3
"""RTSP cameras for the tests and benchmarks, on 127.0.0.1 (any free port).

  serve      GStreamer's RTSP server with a moving test pattern at --path:
             --codec h264|h265, --size WxH, --fps N, --gop N (frames between
             keyframes), --bitrate KBIT, --format (the raw layout the encoder
             takes: I420, Y42B, I420_10LE, ...), --profile (H.264: high,
             high-4:2:2, ...), --user/--password with --auth
             basic|digest, --drop-every SECONDS (every session is closed that
             often, as a camera that restarts), --shared (one encoder for
             every client, so they all get the same bytes)
  silent     accepts, answers OPTIONS and then never answers DESCRIBE
  crafted    an RTSP server of its own whose H.264 stream announces pictures
             of --claims WxH (in the SDP's sprop-parameter-sets, or with
             --in-band only in the stream) and sends slices of garbage
  has NAME   exits 0 when GStreamer has the element NAME (x265enc), else 1

Prints "READY <port>" once it listens and exits when its standard input
closes, so a test that dies leaves nothing behind.
"""
import argparse
import base64
import os
import socketserver
import struct
import sys
import threading
import time


def exit_when_stdin_closes():
    try:
        while sys.stdin.buffer.read(4096):
            pass
    finally:
        os._exit(0)


def ready(port):
    threading.Thread(target=exit_when_stdin_closes, daemon=True).start()
    print("READY %d" % port, flush=True)


# ---------------------------------------------------------------- GStreamer

def serve(args):
    import gi
    gi.require_version("Gst", "1.0")
    gi.require_version("GstRtsp", "1.0")
    gi.require_version("GstRtspServer", "1.0")
    from gi.repository import GLib, Gst, GstRtsp, GstRtspServer

    Gst.init(None)
    width, height = (int(n) for n in args.size.split("x"))
    # A scene with detail that moves, under a little sensor noise, as a
    # camera sees a room: the encoder spends its bits as on a real camera.
    raw = "video/x-raw,width=%d,height=%d,framerate=%d/1" % (width, height, args.fps)
    source = ("compositor name=scene sink_1::alpha=0.12 ! %s ! videoconvert ! "
              "video/x-raw,format=%s ! " % (raw, args.format))
    sources = (" videotestsrc is-live=true pattern=smpte horizontal-speed=2 ! %s ! scene. "
               " videotestsrc is-live=true pattern=snow ! %s ! scene. " % (raw, raw))
    if args.codec == "h264":
        # A keyframe every --gop pictures and nowhere else: the noise would
        # look like a cut of scene at every picture.
        encode = ("x264enc tune=zerolatency speed-preset=veryfast bitrate=%d key-int-max=%d "
                  "option-string=scenecut=0 "
                  "! video/x-h264,profile=%s ! rtph264pay name=pay0 pt=96 config-interval=1"
                  % (args.bitrate, args.gop, args.profile))
    else:
        encode = ("x265enc tune=zerolatency speed-preset=ultrafast bitrate=%d key-int-max=%d "
                  "option-string=scenecut=0 "
                  "! rtph265pay name=pay0 pt=96 config-interval=1" % (args.bitrate, args.gop))

    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service("0")
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch("( " + source + encode + sources + " )")
    factory.set_shared(args.shared)
    factory.set_protocols(GstRtsp.RTSPLowerTrans.TCP)

    if args.user is not None:
        auth = GstRtspServer.RTSPAuth()
        token = GstRtspServer.RTSPToken()
        token.set_string("media.factory.role", "viewer")
        if args.auth == "digest":
            auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
            auth.add_digest(args.user, args.password or "", token)
        else:
            auth.set_supported_methods(GstRtsp.RTSPAuthMethod.BASIC)
            auth.add_basic(GstRtspServer.RTSPAuth.make_basic(args.user, args.password or ""),
                           token)
        server.set_auth(auth)
        factory.add_role_from_structure(Gst.Structure.new_from_string(
            "viewer, media.factory.access=(boolean)true, media.factory.construct=(boolean)true"))

    server.get_mount_points().add_factory(args.path, factory)
    if server.attach(None) == 0:
        raise SystemExit("the RTSP server did not start")

    if args.drop_every > 0:
        def drop():
            server.client_filter(lambda s, c: GstRtspServer.RTSPFilterResult.REMOVE)
            return True
        GLib.timeout_add(int(args.drop_every * 1000), drop)

    ready(server.get_bound_port())
    GLib.MainLoop().run()


# ------------------------------------------------------------ A server of ours

class Bits:
    """An H.264 RBSP written bit by bit."""

    def __init__(self):
        self.bits = []

    def u(self, count, value):
        self.bits += [(value >> (count - 1 - i)) & 1 for i in range(count)]

    def ue(self, value):
        value += 1
        length = value.bit_length()
        self.u(length - 1, 0)
        self.u(length, value)

    def se(self, value):
        self.ue(2 * value - 1 if value > 0 else -2 * value)

    def rbsp(self):
        self.u(1, 1)  # rbsp_stop_one_bit
        while len(self.bits) % 8:
            self.bits.append(0)
        data = bytearray()
        for i in range(0, len(self.bits), 8):
            data.append(int("".join(map(str, self.bits[i:i + 8])), 2))
        # Emulation prevention: no 00 00 0x (x <= 3) inside a NAL unit.
        out = bytearray()
        zeros = 0
        for byte in data:
            if zeros >= 2 and byte <= 3:
                out.append(3)
                zeros = 0
            out.append(byte)
            zeros = zeros + 1 if byte == 0 else 0
        return bytes(out)


def h264_sps(width, height):
    b = Bits()
    b.u(8, 66)  # profile_idc: baseline
    b.u(8, 0)   # constraint flags
    b.u(8, 51)  # level_idc
    b.ue(0)     # seq_parameter_set_id
    b.ue(0)     # log2_max_frame_num_minus4
    b.ue(2)     # pic_order_cnt_type
    b.ue(1)     # max_num_ref_frames
    b.u(1, 0)   # gaps_in_frame_num_value_allowed_flag
    b.ue((width + 15) // 16 - 1)
    b.ue((height + 15) // 16 - 1)
    b.u(1, 1)   # frame_mbs_only_flag
    b.u(1, 1)   # direct_8x8_inference_flag
    crop_right = ((width + 15) // 16 * 16 - width) // 2
    crop_bottom = ((height + 15) // 16 * 16 - height) // 2
    if crop_right or crop_bottom:
        b.u(1, 1)
        b.ue(0)
        b.ue(crop_right)
        b.ue(0)
        b.ue(crop_bottom)
    else:
        b.u(1, 0)
    b.u(1, 0)   # vui_parameters_present_flag
    return b"\x67" + b.rbsp()


def h264_pps():
    b = Bits()
    b.ue(0)     # pic_parameter_set_id
    b.ue(0)     # seq_parameter_set_id
    b.u(1, 0)   # entropy_coding_mode_flag
    b.u(1, 0)   # bottom_field_pic_order_in_frame_present_flag
    b.ue(0)     # num_slice_groups_minus1
    b.ue(0)
    b.ue(0)     # num_ref_idx_l0/l1_default_active_minus1
    b.u(1, 0)
    b.u(2, 0)   # weighted prediction
    b.se(0)
    b.se(0)
    b.se(0)     # pic_init_qp/qs, chroma_qp_index_offset
    b.u(1, 1)   # deblocking_filter_control_present_flag
    b.u(1, 0)
    b.u(1, 0)
    return b"\x68" + b.rbsp()


def h264_idr_slice():
    b = Bits()
    b.ue(0)     # first_mb_in_slice
    b.ue(7)     # slice_type: I
    b.ue(0)     # pic_parameter_set_id
    b.u(4, 0)   # frame_num
    b.ue(0)     # idr_pic_id
    b.u(1, 0)
    b.u(1, 0)   # dec_ref_pic_marking
    b.se(0)     # slice_qp_delta
    b.ue(1)     # disable_deblocking_filter_idc
    b.u(64, 0x5A5A5A5A5A5A5A5A)  # macroblocks that are not
    return b"\x65" + b.rbsp()


def rtp(sequence, timestamp, payload, marker):
    return struct.pack("!BBHII", 0x80, (0x80 if marker else 0) | 96, sequence & 0xFFFF,
                       timestamp & 0xFFFFFFFF, 0x51AB) + payload


class RtspRequests(socketserver.StreamRequestHandler):
    """Reads RTSP requests one after the other and hands each to answer_request
    (method, target, headers with names in lower case); a false answer ends
    the connection."""

    def handle(self):
        try:
            while True:
                request = self.rfile.readline()
                if not request:
                    return
                headers = {}
                while True:
                    line = self.rfile.readline()
                    if line in (b"\r\n", b"\n", b""):
                        break
                    name, _, value = line.partition(b":")
                    headers[name.strip().lower()] = value.strip()
                words = request.split(b" ")
                if not self.answer_request(words[0], words[1] if len(words) > 1 else b"",
                                           headers):
                    return
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client went away, as clients do

    def answer(self, headers, extra=b"", body=b""):
        self.wfile.write(b"RTSP/1.0 200 OK\r\nCSeq: " + headers.get(b"cseq", b"0") + b"\r\n" +
                         extra + (b"Content-Length: %d\r\n" % len(body) if body else b"") +
                         b"\r\n" + body)
        self.wfile.flush()


def serve_tcp(handler):
    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", 0), handler)
    ready(server.server_address[1])
    server.serve_forever()


def crafted(args):
    width, height = (int(n) for n in args.claims.split("x"))
    sps, pps = h264_sps(width, height), h264_pps()
    fmtp = "a=fmtp:96 packetization-mode=1;profile-level-id=420033"
    if not args.in_band:
        fmtp += ";sprop-parameter-sets=%s,%s" % (base64.b64encode(sps).decode(),
                                                base64.b64encode(pps).decode())
    sdp = ("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=crafted\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
           "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n" + fmtp +
           "\r\na=control:track1\r\n")

    class Handler(RtspRequests):
        def answer_request(self, method, target, headers):
            if method == b"OPTIONS":
                self.answer(headers, b"Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n")
            elif method == b"DESCRIBE":
                self.answer(headers, b"Content-Type: application/sdp\r\nContent-Base: " +
                            target + b"/\r\n", sdp.encode())
            elif method == b"SETUP":
                self.answer(headers, b"Session: 4242;timeout=60\r\n"
                            b"Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n")
            elif method == b"PLAY":
                self.answer(headers, b"Session: 4242\r\n")
                self.play()
                return False
            else:
                self.answer(headers)
            return True

        def play(self):
            sequence = 0
            for frame in range(100000):
                for nal in (sps, pps, h264_idr_slice()):
                    packet = rtp(sequence, frame * 3600, nal, nal[0] & 0x1F == 5)
                    sequence += 1
                    self.wfile.write(b"$\x00" + struct.pack("!H", len(packet)) + packet)
                self.wfile.flush()
                time.sleep(0.04)

    serve_tcp(Handler)


def silent(args):
    class Handler(RtspRequests):
        def answer_request(self, method, target, headers):
            if method == b"OPTIONS":
                self.answer(headers, b"Public: OPTIONS, DESCRIBE\r\n")
            # DESCRIBE and anything after it: never a word.
            return True

    serve_tcp(Handler)


def has(args):
    import gi
    gi.require_version("Gst", "1.0")
    from gi.repository import Gst
    Gst.init(None)
    sys.exit(0 if Gst.ElementFactory.find(args.element or "") else 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["serve", "silent", "crafted", "has"])
    parser.add_argument("element", nargs="?")
    parser.add_argument("--codec", choices=["h264", "h265"], default="h264")
    parser.add_argument("--size", default="320x240")
    parser.add_argument("--fps", type=int, default=25)
    parser.add_argument("--gop", type=int, default=25)
    parser.add_argument("--bitrate", type=int, default=1000)
    parser.add_argument("--format", default="I420")
    parser.add_argument("--profile", default="high")
    parser.add_argument("--path", default="/live")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--auth", choices=["basic", "digest"], default="basic")
    parser.add_argument("--drop-every", type=float, default=0)
    parser.add_argument("--shared", action="store_true")
    parser.add_argument("--claims", default="16384x16384")
    parser.add_argument("--in-band", action="store_true")
    args = parser.parse_args()
    {"serve": serve, "silent": silent, "crafted": crafted, "has": has}[args.mode](args)


if __name__ == "__main__":
    main()
