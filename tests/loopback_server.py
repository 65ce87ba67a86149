#!/usr/bin/env python3
"""A server on 127.0.0.1 for the Wine deployment tests: answers every GET with one file and logs,
one line each, every TLS handshake ("handshake" or "refused <reason>"), what it served
("served <path>") and, after a handshake, the end of the connection ("closed"). A client that
rejects the certificate may do so after the handshake.
Usage: loopback_server.py https CERT KEY BODY LOG  (HTTPS with that certificate)
       loopback_server.py proxy BODY LOG           (an HTTP proxy: GET with a full URL)
It prints its port on standard output and runs until it is killed."""
import http.server
import ssl
import sys


def main():
    mode = sys.argv[1]
    body_path, log_path = sys.argv[-2:]
    with open(body_path, "rb") as file:
        body = file.read()

    def note(line):
        with open(log_path, "a") as log:
            log.write(line + "\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            note("served " + self.path)
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    class Server(http.server.ThreadingHTTPServer):
        def handle_error(self, request, address):
            note("refused " + repr(sys.exc_info()[1]))

    server = Server(("127.0.0.1", 0), Handler)
    if mode == "https":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)

        # The handshake on the handler's thread, so that a refused one is logged there.
        class TlsHandler(Handler):
            def setup(self):
                self.request.do_handshake()
                note("handshake")
                super().setup()

            def finish(self):
                super().finish()
                note("closed")

        server.RequestHandlerClass = TlsHandler
    print(server.server_address[1], flush=True)
    server.serve_forever()


main()
