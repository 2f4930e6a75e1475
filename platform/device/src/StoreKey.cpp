/*
 * Holds the RSA key with which the store signs data. loadOrCreate reads a PEM file or makes a key
 * and saves it, so the same key returns on later runs; sign then yields base64 signatures and
 * publicKeyBase64 the half needed to verify them. Failures are thrown as runtime_error.
 */
#include "device/StoreKey.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace device {

// Sole owner of the OpenSSL key. EVP_PKEY_free accepts null, so an Impl whose key was never filled
// in is destroyed without harm.
struct StoreKey::Impl {
    EVP_PKEY* key = nullptr;
    ~Impl() { EVP_PKEY_free(key); }
};

namespace {

struct BioCloser {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioCloser>;

std::runtime_error keyError(const std::string& what, const std::filesystem::path& file) {
    return std::runtime_error("store key: " + what + " (" + file.filename().string() + ")");
}

}  // namespace

// Each started group of 3 bytes becomes 4 characters: 5 bytes give 8, so the buffer has 9 and is
// cut back to the returned 8.
std::string base64Encode(std::string_view bytes) {
    // One more for the terminating NUL that EVP_EncodeBlock writes.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

StoreKey::StoreKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
StoreKey::StoreKey(StoreKey&&) noexcept = default;
StoreKey& StoreKey::operator=(StoreKey&&) noexcept = default;
StoreKey::~StoreKey() = default;

// An existing file that cannot be used throws and is left alone; it is not replaced, since a new
// key would no longer match the public half already handed out.
StoreKey StoreKey::loadOrCreate(const std::filesystem::path& file) {
    auto impl = std::make_unique<Impl>();
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        Bio bio(BIO_new_file(file.c_str(), "r"));
        if (!bio) throw keyError("cannot read the key file", file);
        impl->key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
        if (!impl->key || EVP_PKEY_get_base_id(impl->key) != EVP_PKEY_RSA) {
            throw keyError("the key file holds no RSA private key", file);
        }
        return StoreKey(std::move(impl));
    }
    impl->key = EVP_RSA_gen(2048);
    if (!impl->key) throw keyError("cannot make a key", file);
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written to a private temporary file first, so a half-written key is never read back.
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    // The mask keeps group and others out from the moment the file is created. It belongs to the
    // whole process, so it is put back right after the open.
    mode_t old = umask(077);
    Bio bio(BIO_new_file(tmp.c_str(), "w"));
    umask(old);
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), impl->key, nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        BIO_flush(bio.get()) != 1) {
        throw keyError("cannot write the key file", file);
    }
    // Closes the file before it is renamed.
    bio.reset();
    std::filesystem::rename(tmp, file, ec);
    if (ec) throw keyError("cannot write the key file", file);
    return StoreKey(std::move(impl));
}

std::string StoreKey::sign(std::string_view data, Digest digest) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const EVP_MD* md = digest == Digest::Sha1 ? EVP_sha1() : EVP_sha256();
    std::size_t len = 0;
    std::vector<unsigned char> sig;
    // The first EVP_DigestSign has no output buffer and only reports the size needed; the second
    // signs and sets len to the real length. A 2048-bit key gives 256 bytes, or 344 base64
    // characters.
    bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, md, nullptr, impl_->key) == 1 &&
              EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()),
                             data.size()) == 1;
    if (ok) {
        sig.resize(len);
        ok = EVP_DigestSign(ctx, sig.data(), &len, reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
    }
    EVP_MD_CTX_free(ctx);
    if (!ok) throw std::runtime_error("store key: signing failed");
    return base64Encode(std::string_view(reinterpret_cast<const char*>(sig.data()), len));
}

std::string StoreKey::publicKeyBase64() const {
    unsigned char* der = nullptr;
    // With a null pointer, i2d_PUBKEY allocates the DER buffer itself, which is why it is freed
    // with OPENSSL_free below.
    int n = i2d_PUBKEY(impl_->key, &der);
    if (n <= 0) throw std::runtime_error("store key: cannot write the public key");
    std::string out =
        base64Encode(std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n)));
    OPENSSL_free(der);
    return out;
}

}  // namespace device
