#!/usr/bin/env python3
"""A server on 127.0.0.1 for the Wine deployment tests: answers every GET with one file and logs,
one line each, every TLS handshake ("handshake" or "refused <reason>"), what it served
("served <path>"), after a handshake, the end of the connection ("closed") and, as a proxy, the
User-Agent of each request ("agent <value>") and each CONNECT ("connect <host:port>"). A client that
rejects the certificate may do so after the handshake.
Usage: loopback_server.py https CERT KEY BODY LOG  (HTTPS with that certificate)
       loopback_server.py proxy BODY LOG           (an HTTP proxy: GET with a full URL)
       loopback_server.py proxy-ntlm BODY LOG      (a proxy that answers every request with 407,
                                                    offering NTLM and Basic, on the same connection)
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
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            if mode.startswith("proxy"):
                note("agent " + str(self.headers.get("User-Agent")))
            if mode == "proxy-ntlm":
                return self.ask()
            note("served " + self.path)
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_CONNECT(self):
            note("connect " + self.path)
            note("agent " + str(self.headers.get("User-Agent")))
            if mode == "proxy-ntlm":
                return self.ask()
            self.send_response(403)
            self.send_header("Content-Length", "0")
            self.end_headers()

        # Sign in, again and again, as a proxy does whose Windows sign-in the client cannot pass.
        def ask(self):
            self.send_response(407)
            self.send_header("Proxy-Authenticate", "NTLM")
            self.send_header("Proxy-Authenticate", 'Basic realm="proxy"')
            self.send_header("Content-Length", "0")
            self.end_headers()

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
