#!/usr/bin/env python3
"""Makes the throwaway certificates of the TLS tests (run once; the files are kept beside it): a root,
and three server certificates it issues: one for 127.0.0.1, one for another name, one expired.
Needs Python's cryptography package. The keys protect nothing but these tests."""
import datetime

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID
import ipaddress

now = datetime.datetime(2026, 1, 1, tzinfo=datetime.timezone.utc)
century = datetime.timedelta(days=36500)


def name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])


def write(path, data):
    with open(path, "wb") as file:
        file.write(data)


root_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
root = (x509.CertificateBuilder().subject_name(name("ParvelBIM test root")).issuer_name(name("ParvelBIM test root"))
        .public_key(root_key.public_key()).serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(days=1)).not_valid_after(now + century)
        .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
        .add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False, False), critical=True)
        .sign(root_key, hashes.SHA256()))
write("root.pem", root.public_bytes(serialization.Encoding.PEM))

key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
write("server.key", key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                      serialization.NoEncryption()))
loopback = x509.IPAddress(ipaddress.ip_address("127.0.0.1"))
other = "other.parvel-dalvex.invalid"
for file, subject, alternative, start, end in [
        ("valid.pem", "127.0.0.1", loopback, now - datetime.timedelta(days=1), now + century),
        ("other-name.pem", other, x509.DNSName(other), now - datetime.timedelta(days=1), now + century),
        ("expired.pem", "127.0.0.1", loopback, now - datetime.timedelta(days=30), now - datetime.timedelta(days=20))]:
    # Qt also takes the common name for the host name: it names the same host as the alternative.
    certificate = (x509.CertificateBuilder().subject_name(name(subject)).issuer_name(root.subject)
                   .public_key(key.public_key()).serial_number(x509.random_serial_number())
                   .not_valid_before(start).not_valid_after(end)
                   .add_extension(x509.SubjectAlternativeName([alternative]), critical=False)
                   .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
                   .sign(root_key, hashes.SHA256()))
    write(file, certificate.public_bytes(serialization.Encoding.PEM))
