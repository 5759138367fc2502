// Splitting of page parameters and of query strings.
#pragma once

#include <map>
#include <string>
#include <vector>

// The non-empty pieces between occurrences of delimiter.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter);

// key=value pieces between '&' into values (a later key wins); pieces without '=' or with an empty key are
// skipped. Nothing is URL-decoded.
void ParseQueryString(const std::string& text, std::map<std::string, std::string>& values);
