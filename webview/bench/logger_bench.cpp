// Lines per second of the logger with 4 threads writing into one day file, beside plain fwrite + fflush of the
// same bytes, line by line, from as many threads.
//   logger_bench.exe [lines per thread]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LogWriter.h"

namespace {

constexpr int kThreads = 4;

template <typename Work>
double LinesPerSecond(long lines, Work work) {
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (auto& thread : threads) thread.join();
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return lines / seconds.count();
}

std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const int perThread = argc > 1 ? std::atoi(argv[1]) : 50000;
  const long total = static_cast<long>(perThread) * kThreads;
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string dir = std::string(temp) + "logger_bench." + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);

  LogWriter* logger = LogWriterCreate();
  if (!logger) {
    std::fprintf(stderr, "no logger\n");
    return 1;
  }
  LogWriterSetFile(logger, (dir + "\\bench").c_str());
  // The run is read back as the plain writer's input, so the file must not be emptied at the cap meanwhile.
  logger->maxFileSize = uint64_t{1} << 40;
  const std::string payload(60, 'x');
  double loggerRate = LinesPerSecond(total, [&](int t) {
    for (int i = 0; i < perThread; ++i) {
      LogWriterPrint(logger, 2, "[%d]-[%s:%d:%s] thread %d line %d %s\n", 4242, "logger_bench.cpp", 42, "Bench::Run", t,
                     i, payload.c_str());
    }
  });
  const std::string dayFile = logger->path;
  LogWriterDestroy(logger);

  std::vector<std::string> lines = LinesOf(dayFile);
  DeleteFileA(dayFile.c_str());
  const std::string plainPath = dir + "\\plain.log";
  FILE* plain = std::fopen(plainPath.c_str(), "ab");
  if (!plain || lines.size() != static_cast<size_t>(total)) {
    std::fprintf(stderr, "the logger wrote %zu of %ld lines\n", lines.size(), total);
    return 1;
  }
  double plainRate = LinesPerSecond(total, [&](int t) {
    for (size_t i = t; i < lines.size(); i += kThreads) {
      std::fwrite(lines[i].data(), 1, lines[i].size(), plain);
      std::fflush(plain);
    }
  });
  std::fclose(plain);
  DeleteFileA(plainPath.c_str());
  RemoveDirectoryA(dir.c_str());

  std::printf("lines: %ld (%d threads, %zu bytes a line)\n", total, kThreads, lines[0].size());
  std::printf("LogWriterPrint:  %.0f lines/s\n", loggerRate);
  std::printf("fwrite + fflush: %.0f lines/s\n", plainRate);
  return 0;
}
