#!/usr/bin/env bash
# Fuzzes the program arrangement reader, the source-address and stream-target readers with the
# secret masker, the headless command-line reader, the SOCKS5 reply reader and the remote control's
# request reader, with libFuzzer (clang): scripts/fuzz.sh [RUNS] (default one million
# executions each). Crashes are written to build-fuzz/crash-*.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-1000000}"
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" >/dev/null
corpus="$build/corpus"
mkdir -p "$corpus"
cp -n "$root/tests/fuzz/corpus/"*.json "$corpus/" 2>/dev/null || true
cd "$build"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ./fuzz_arrangement -runs="$runs" -max_len=8192 \
  -print_final_stats=1 "$corpus"
mkdir -p addresses
printf '%s' 'rtmp://user:pw@host:1935/live/key' >addresses/rtmp
printf '%s' 'srt://h:9000?mode=caller&passphrase=abcdefghij&streamid=#!::r=live/k,m=publish' >addresses/srt
printf '%s' 'dshow://capture?video=Cam%20One&audio=Mic' >addresses/dshow
printf '%s' 'lavfi://testsrc2[out0];sine[out1]' >addresses/lavfi
printf '%s' 'https://h/p/x.m3u8?token=t#mpegts' >addresses/http
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ./fuzz_addresses -runs="$runs" -max_len=512 \
  -print_final_stats=1 addresses
mkdir -p arguments
printf '%s\n' --channel '1=lavfi://testsrc2' --base 1 --size 1280x720 --fps 60 >arguments/basic
printf '%s\n' --record /tmp/x.mp4 --stream 'srt://h:9000?passphrase=abcdefghij' --bitrate 900 >arguments/outputs
printf '%s\n' --text hello --image 'a.png@1,2,3,4' --volume 2=0.5 --gain 150 --duration 3 >arguments/overlays
printf '%s\n' --control-port 8080 --control-bind ::1 >arguments/control
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ./fuzz_command_line -runs="$runs" -max_len=1024 \
  -print_final_stats=1 arguments
mkdir -p socks
printf '\x05\x00' >socks/method
printf '\x01\x00' >socks/auth
printf '\x05\x00\x00\x01\x7f\x00\x00\x01\x07\x8f' >socks/connect4
printf '\x05\x05\x00\x03\x04host\x00\x50' >socks/refused_name
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ./fuzz_socks_reply -runs="$runs" -max_len=600 \
  -print_final_stats=1 socks
mkdir -p control
auth='Authorization: Bearer fuzz-token-0123456789'
printf 'GET /api/v1/status HTTP/1.1\r\nHost: x\r\n%s\r\n\r\n' "$auth" >control/status
printf 'POST /api/v1/program/cut HTTP/1.1\r\n%s\r\nContent-Length: 13\r\n\r\n{"channel":2}' "$auth" >control/cut
printf 'GET /api/v1/events HTTP/1.1\r\n%s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n' "$auth" >control/events
printf 'PUT /api/v1/channels/9 HTTP/1.0\r\nauthorization: bearer wrong\r\nTransfer-Encoding: chunked\r\n\r\n' >control/refused
printf '@PUT\n/api/v1/overlays/text/3\n{"text":"hi","fontPointSize":40,"fontColor":{"rgba":4294901760},"scrollable":true,"scrollDirection":2}' >control/text
printf '@PUT\n/api/v1/overlays/media/1\n{"path":"/a.png","kind":"image","x":0,"y":0,"w":320,"h":180,"opacity":0.5}' >control/media
printf '@POST\n/api/v1/outputs/start\n{"record":"/tmp/a.mp4","streams":["rtmp://h/live/k","srt://h:9000#mpegts"],"size":"1280x720","fps":60,"bitrate":2500,"encoder":"software","preset":"quality"}' >control/outputs
printf '@PUT\n/api/v1/audio/overlays/2\n{"volume":0.5,"previewVolume":1,"mute":false,"onProgram":true}' >control/audio
printf '@PUT\n/api/v1/schedule\n{"format":"selvane_program_arrangement","version":3,"sceneClips":[]}' >control/schedule
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ./fuzz_control_requests -runs="$runs" -max_len=2048 \
  -print_final_stats=1 control
