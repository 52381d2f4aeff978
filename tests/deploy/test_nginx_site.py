"""The nginx site and main configuration as shipped, with their ports and
paths rewritten the documented way: `nginx -t` accepts them, they hold the
figures a busy office needs, and nginx with them in front of the server
redirects HTTP to HTTPS, forwards the client and the scheme so that the
session cookie is Secure, refuses bodies over the app's limit, and passes
/healthz through."""
import http.client
import os
import re
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import deploy_harness as h  # noqa: E402

SITE = os.path.join(h.DEPLOY_DIR, "nginx", "weekly-report.conf")
MAIN = os.path.join(h.DEPLOY_DIR, "nginx", "nginx.conf")
README = os.path.join(h.SOURCE_DIR, "README.md")
# The app's [web] idle_timeout by default, in seconds.
APP_IDLE_TIMEOUT = 60


def site_for(run, app_ports, http_port, https_port):
    """The shipped site with the values its header names rewritten by sed."""
    command = ["sed",
               "-e", f"s/127.0.0.1:8081/127.0.0.1:{app_ports[0]}/",
               "-e", f"s/127.0.0.1:8082/127.0.0.1:{app_ports[1]}/",
               "-e", f"s/listen 80 /listen 127.0.0.1:{http_port} /",
               "-e", f"s/listen 443 /listen 127.0.0.1:{https_port} /",
               "-e", f"s/:443\\$request_uri/:{https_port}$request_uri/",
               "-e", f"s#/etc/ssl/certs/weekly-report.crt#{run}/cert.pem#",
               "-e", f"s#/etc/ssl/private/weekly-report.key#{run}/key.pem#",
               SITE]
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def main_for(run):
    """The shipped nginx.conf with the values its header names rewritten, and
    the test's temporary folders in place of the sites."""
    command = ["sed",
               "-e", "/^user www-data;/d",
               "-e", r"\#^include /etc/nginx/modules-enabled/\*.conf;#d",
               "-e", f"s#/run/nginx.pid#{run}/nginx.pid#",
               "-e", f"s#/var/log/nginx/#{run}/#",
               "-e", f"s#/etc/nginx/sites-enabled/\\*#{run}/http.conf#",
               MAIN]
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def directive(text, name):
    """The values of every `name ...;` line of an nginx configuration."""
    return re.findall(rf"^\s*{name}\s+([^;#]*);", text, re.MULTILINE)


class NginxSiteTest(unittest.TestCase):
    def setUp(self):
        self.run_dir = tempfile.mkdtemp(prefix="wr-nginx-")
        run = self.run_dir
        # ECDSA P-256, as the README makes it.
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                        "-nodes", "-days", "2",
                        "-keyout", f"{run}/key.pem", "-out", f"{run}/cert.pem", "-subj", "/CN=localhost",
                        "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"],
                       check=True, capture_output=True, timeout=60)
        self.http_port, self.https_port = h.free_port(), h.free_port()
        self.app_port = h.free_port()
        with open(f"{run}/site.conf", "w") as f:
            # Both upstream lines on the one process of this test.
            f.write(site_for(run, [self.app_port, self.app_port], self.http_port, self.https_port))
        with open(f"{run}/http.conf", "w") as f:
            f.write(f"""client_body_temp_path {run}/body; proxy_temp_path {run}/proxy;
fastcgi_temp_path {run}/fcgi; uwsgi_temp_path {run}/uwsgi; scgi_temp_path {run}/scgi;
include {run}/site.conf;
""")
        with open(f"{run}/nginx.conf", "w") as f:
            f.write(main_for(run))
        self.nginx = ["nginx", "-p", run + "/", "-c", f"{run}/nginx.conf", "-e", f"{run}/error.log"]
        self.server = None
        self.nginx_process = None

    def tearDown(self):
        if self.nginx_process:
            self.nginx_process.send_signal(signal.SIGQUIT)
            try:
                self.nginx_process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.nginx_process.kill()
                self.nginx_process.wait()
        if self.server:
            self.server.stop()
        shutil.rmtree(self.run_dir, ignore_errors=True)

    def test_nginx_accepts_the_site(self):
        result = subprocess.run([*self.nginx, "-t"], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("test is successful", result.stderr)
        with open(f"{self.run_dir}/site.conf") as f:
            site = f.read()
        # Every value of the header was rewritten: nothing points at the defaults.
        for default in ["127.0.0.1:8081", "127.0.0.1:8082", "/etc/ssl/", "listen 80 ", "listen 443 ", ":443$"]:
            self.assertNotIn(default, site)
        self.assertIn("hash $wr_route consistent;", site)
        self.assertIn("client_max_body_size 1m;", site)
        with open(f"{self.run_dir}/nginx.conf") as f:
            main = re.sub(r"#.*", "", f.read())
        for default in ["/run/nginx.pid", "/var/log/", "/etc/nginx/"]:
            self.assertNotIn(default, main)

    def test_the_figures_hold_a_busy_office(self):
        with open(MAIN) as f:
            main = f.read()
        with open(SITE) as f:
            site = f.read()
        self.assertEqual(directive(main, "worker_processes"), ["auto"])
        connections = [int(v) for v in directive(main, "worker_connections")]
        self.assertEqual(len(connections), 1)
        self.assertGreaterEqual(connections[0], 4096)
        # Two descriptors per proxied client.
        self.assertGreaterEqual(int(directive(main, "worker_rlimit_nofile")[0]), 2 * connections[0])

        upstream = re.search(r"upstream weekly_report \{(.*?)\n\}", site, re.DOTALL).group(1)
        # Idle connections per worker, at least the 200 sessions of the load
        # bench on one worker; dropped by nginx before the app would.
        self.assertGreaterEqual(int(directive(upstream, "keepalive")[0]), 200)
        idle = directive(upstream, "keepalive_timeout")
        self.assertEqual(len(idle), 1)
        self.assertLess(int(idle[0].rstrip("s")), APP_IDLE_TIMEOUT)
        # One view of the processes' health for every worker.
        self.assertEqual(len(directive(upstream, "zone")), 1)
        servers = directive(upstream, "server")
        self.assertEqual(len(servers), 2)
        for server in servers:
            with self.subTest(server=server):
                self.assertIn("max_fails=3", server)
        self.assertEqual(directive(site, "ssl_session_tickets"), ["off"])

    def test_the_readme_makes_an_ecdsa_certificate(self):
        with open(README) as f:
            readme = f.read()
        commands = [line for line in readme.splitlines() if "openssl" in line and " -newkey " in line]
        self.assertTrue(commands, "the README makes no key")
        for command in commands:
            self.assertIn("-newkey ec", command)
            self.assertIn("ec_paramgen_curve:P-256", command)
        self.assertNotIn("rsa:", readme)

    def https(self):
        context = ssl.create_default_context(cafile=f"{self.run_dir}/cert.pem")
        return http.client.HTTPSConnection("127.0.0.1", self.https_port, timeout=30, context=context)

    def start(self):
        self.server = h.Server('[web]\ntrusted_proxies = "127.0.0.1"\n', port=self.app_port)
        # nginx daemonizes by default; kept in the foreground here so the test owns it.
        self.nginx_process = subprocess.Popen([*self.nginx, "-g", "daemon off;"], stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL)
        h.wait_for_port(self.https_port, self.nginx_process, f"{self.run_dir}/error.log")

    def test_through_nginx_http_redirects_and_the_cookie_is_secure(self):
        self.start()
        plain = http.client.HTTPConnection("127.0.0.1", self.http_port, timeout=30)
        plain.request("GET", "/x?y=1")
        redirect = plain.getresponse()
        redirect.read()
        self.assertEqual(redirect.status, 301)
        self.assertEqual(redirect.getheader("Location"), f"https://127.0.0.1:{self.https_port}/x?y=1")

        conn = self.https()
        conn.request("GET", "/")
        page = conn.getresponse()
        page.read()
        self.assertEqual(page.status, 200, self.server.output())
        cookies = page.msg.get_all("Set-Cookie")
        session = [c for c in cookies if c.startswith("wr_sid=")]
        route = [c for c in cookies if c.startswith("wr_route=")]
        self.assertEqual(len(session), 1, cookies)
        self.assertRegex(session[0], r"^wr_sid=[0-9a-f]{64}; .*; Secure$")
        # nginx's routing cookie keeps the browser on its process.
        self.assertEqual(len(route), 1, cookies)
        self.assertIn("Secure", route[0])
        self.assertIn("max-age=", page.getheader("Strict-Transport-Security"))

        conn.request("GET", "/healthz")
        health = conn.getresponse()
        self.assertEqual((health.status, health.read()), (200, b"ok\n"))

        # A body over the app's limit stops at nginx.
        conn.request("POST", "/event", body=b"x" * (1024 * 1024 + 1),
                     headers={"Content-Type": "application/x-www-form-urlencoded"})
        too_big = conn.getresponse()
        too_big.read()
        self.assertEqual(too_big.status, 413)


if __name__ == "__main__":
    unittest.main()
