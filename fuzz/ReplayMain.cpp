// Runs a fuzz target's function once on every file of the folders (or files)
// given, as libFuzzer's -runs=0 does: the main build replays the corpus and
// the regression inputs with whatever compiler it uses.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

namespace {

int runFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    return 1;
  }
  const QByteArray bytes = f.readAll();
  // A copy of its own, so a read past the end is past the allocation.
  QByteArray copy(bytes.constData(), bytes.size());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(copy.constData()), size_t(copy.size()));
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  int files = 0, errors = 0;
  for (int i = 1; i < argc; ++i) {
    const QFileInfo info(QString::fromLocal8Bit(argv[i]));
    QStringList paths;
    if (info.isDir()) {
      for (const QFileInfo &e : QDir(info.filePath()).entryInfoList(QDir::Files, QDir::Name))
        paths << e.filePath();
    } else {
      paths << info.filePath();
    }
    for (const QString &p : paths) {
      errors += runFile(p);
      ++files;
    }
  }
  std::printf("replayed %d inputs\n", files);
  return errors == 0 ? 0 : 1;
}
