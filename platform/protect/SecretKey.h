#pragma once

#include <array>
#include <cstddef>

// The key of the password box. It never leaves memory except into its key file, and is
// wiped when it goes.
class SecretKey {
public:
    static constexpr std::size_t Size = 32;

    SecretKey() = default;
    ~SecretKey();
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;

    // Fills the key from the system's random source.
    void Generate();

    unsigned char* Data() { return bytes.data(); }
    const unsigned char* Data() const { return bytes.data(); }

private:
    std::array<unsigned char, Size> bytes{};
};
