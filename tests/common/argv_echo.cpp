// Test helper: writes its arguments (each ended by a NUL byte) to the file
// named by QV_ARGV_ECHO_OUT, then waits until it is ended (or, with
// QV_ARGV_ECHO_EXIT set, ends at once).
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
  if (const char *out = std::getenv("QV_ARGV_ECHO_OUT"); out && *out) {
    // Written aside and renamed, so a reader never sees half the list.
    const std::string tmp = std::string(out) + ".part";
    if (FILE *f = std::fopen(tmp.c_str(), "wb")) {
      for (int i = 1; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
      std::fclose(f);
      std::rename(tmp.c_str(), out);
    }
  }
  if (std::getenv("QV_ARGV_ECHO_EXIT")) return 0;
  alarm(120);  // never outlive a test that failed to end it
  for (;;) pause();
}
