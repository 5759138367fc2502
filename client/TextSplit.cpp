/*
 * Splits page texts into pieces and query strings into key/value maps. ParseQueryString builds on
 * SplitString, so empty pieces between '&'s vanish before any key is looked at.
 */
#include "TextSplit.h"

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter) {
  std::vector<std::string> pieces;
  if (delimiter.empty()) {
    if (!text.empty()) pieces.push_back(text);
    return pieces;
  }
  // Appending one delimiter lets the loop emit the last piece too: "a,,b" is walked as "a,,b," and
  // gives "a" and "b".
  const std::string walked = text + delimiter;
  size_t start = 0;
  for (size_t found = walked.find(delimiter); found != std::string::npos; found = walked.find(delimiter, start)) {
    if (found > start) pieces.push_back(walked.substr(start, found - start));
    start = found + delimiter.size();
  }
  return pieces;
}

void ParseQueryString(const std::string& text, std::map<std::string, std::string>& values) {
  for (const std::string& piece : SplitString(text, "&")) {
    const size_t equals = piece.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    values[piece.substr(0, equals)] = piece.substr(equals + 1);
  }
}
