// The signing key of a simulated store. A real store signs with a key that never leaves it; here
// the key is made on first use and kept in the store's own data folder, so no key is built into
// the app and the server is given only the public half through its settings.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace device {

class StoreKey {
public:
    enum class Digest { Sha1, Sha256 };

    // Reads the PEM private key in `file`, or makes a 2048-bit RSA key there (mode 0600) when the
    // file does not exist. Throws std::runtime_error when the file cannot be read or written.
    static StoreKey loadOrCreate(const std::filesystem::path& file);

    StoreKey(StoreKey&&) noexcept;
    StoreKey& operator=(StoreKey&&) noexcept;
    ~StoreKey();

    // RSA signature of `data` with the digest, in base64.
    std::string sign(std::string_view data, Digest digest) const;
    // The public key as base64 of its DER SubjectPublicKeyInfo (392 characters for 2048 bits).
    std::string publicKeyBase64() const;

private:
    struct Impl;
    explicit StoreKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

std::string base64Encode(std::string_view bytes);

}  // namespace device
