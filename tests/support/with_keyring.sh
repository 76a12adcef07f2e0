#!/bin/sh
# Runs a test program on a private D-Bus session with GNOME Keyring unlocked,
# so it talks to a real Secret Service and never to the user's own keyring.
# When that cannot be set up, the program still runs, with
# QB_KEYRING_UNUSABLE naming why (its keyring tests skip).
# Usage: with_keyring.sh PROGRAM [ARGS...]
if ! command -v dbus-run-session >/dev/null 2>&1; then
  QB_KEYRING_UNUSABLE="dbus-run-session is not installed" exec "$@"
fi
if ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  QB_KEYRING_UNUSABLE="gnome-keyring-daemon is not installed" exec "$@"
fi
keyring_home=$(mktemp -d) || exit 1
trap 'rm -rf "$keyring_home"' EXIT
# The daemon keeps its keyrings below XDG_DATA_HOME and its socket below
# XDG_RUNTIME_DIR: both private to this run.
mkdir -m 700 "$keyring_home/data" "$keyring_home/runtime"
XDG_DATA_HOME="$keyring_home/data" XDG_RUNTIME_DIR="$keyring_home/runtime" \
dbus-run-session -- sh -c '
  if ! printf %s quillbeam-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; then
    export QB_KEYRING_UNUSABLE="gnome-keyring-daemon did not start"
  fi
  exec "$@"' with_keyring "$@"
