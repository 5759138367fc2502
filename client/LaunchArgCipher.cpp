/*
 * Two Crypto++ pipelines run in turn: Base64 text to cipher bytes, then DES-ECB decryption with
 * padding removal to the plain text. Any Crypto++ exception from either one becomes an empty
 * result.
 */
#include "LaunchArgCipher.h"

#include <cryptopp/base64.h>
#include <cryptopp/des.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

std::string DesDecryptBase64(const std::string& text, const std::string& key) {
  try {
    std::string cipherBytes;
    CryptoPP::StringSource(text, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(cipherBytes)));
    CryptoPP::ECB_Mode<CryptoPP::DES>::Decryption des;
    // SetKey throws for a key length DES does not take, and the catch below turns that into an
    // empty result.
    des.SetKey(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
    std::string plain;
    CryptoPP::StringSource(cipherBytes, true,
                           new CryptoPP::StreamTransformationFilter(des, new CryptoPP::StringSink(plain),
                                                                    CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
    return plain;
  } catch (const CryptoPP::Exception&) {
    return std::string();
  }
}
