// Writes lines through the client logger, as one process of the program would: LogProbe.exe <tag> <count>.
#include <cstdlib>
#include <cwchar>
#include <string>

#include "AppLogger.h"
#include "CodePage.h"

struct ProbeProcess {
  static void WriteLines(const std::string& tag, int count) {
    for (int i = 0; i < count; ++i) CLIENT_LOG("%s line %d of %d", tag.c_str(), i, count);
  }
};

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  ProbeProcess::WriteLines(WideToAnsiOrEmpty(argv[1]), _wtoi(argv[2]));
  return 0;
}
