#!/bin/sh
# Certificates for the FTPS tests, made fresh in the given folder:
#   ca.pem        the test authority (the only one the tests trust)
#   server.pem    certificate for 127.0.0.1 and localhost signed by it, with its key
#   wrong-name.pem  signed by it, but for another host, with its key
#   stranger.pem  for 127.0.0.1, signed by nobody the tests trust, with its key
set -eu
cd "$1"
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
signed() { # name subjectAltName
  key "$1.key"
  openssl req -new -key "$1.key" -subj "/CN=$1" -out "$1.csr"
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\n' "$2" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile "$1.ext" -out "$1.crt" 2>/dev/null
  cat "$1.crt" "$1.key" > "$1.pem"
}
key ca.key
openssl req -x509 -new -key ca.key -subj "/CN=Quillbeam test authority" -days 2 -out ca.pem
signed server "IP:127.0.0.1,DNS:localhost"
signed wrong-name "DNS:other.example"
key stranger.key
openssl req -x509 -new -key stranger.key -subj "/CN=127.0.0.1" -days 2 \
  -addext "subjectAltName=IP:127.0.0.1" -out stranger.crt
cat stranger.crt stranger.key > stranger.pem
