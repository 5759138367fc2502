// Decryption of the encrypted game-launch argument: Base64, then single DES in ECB mode with PKCS #7 padding.
#pragma once

#include <string>

// The plain bytes, or an empty text on any error (bad block count, bad padding, a key that is not 8 bytes).
std::string DesDecryptBase64(const std::string& text, const std::string& key);
