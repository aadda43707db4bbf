// Makes the throw-away development certificate of a build: the local service is started with
// it, and its fingerprints are what the desktop host and the browser tests trust.
//
//   zev-devcert DIR   writes DIR/tls.crt, DIR/tls.key (0600), DIR/tls.crt.sha256 (hex SHA-256 of
//                     the certificate) and DIR/tls.spki.sha256 (Base64 SHA-256 of its public key)
#include "http/tls_certificate.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: zev-devcert DIR\n";
        return 2;
    }
    try {
        const std::filesystem::path dir(argv[1]);
        std::filesystem::create_directories(dir);
        const zev::server::tls::certificate_files files{dir / "tls.crt", dir / "tls.key"};
        zev::server::tls::write_self_signed(files);
        std::ofstream(dir / "tls.crt.sha256")
            << zev::server::tls::certificate_sha256_hex(files.certificate) << "\n";
        std::ofstream(dir / "tls.spki.sha256")
            << zev::server::tls::public_key_sha256_base64(files.certificate) << "\n";
    } catch (const std::exception &error) {
        std::cerr << "zev-devcert: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
