// Times quillory against `cat` of the same user file, in alternating pairs,
// and prints the medians and quillory's peak resident memory.
//
//   quillory-bench QUILLORY FLOOR BOARD_DIR PAIRS null|pipe [CONFIG]
//
// FLOOR is quillory-pread-floor, a bare loop of the same reads, timed beside them.
//
// BOARD_DIR holds quillory.cfg (or CONFIG) and BBS/MWORK/USERS.DAT. With "null" standard
// output goes to /dev/null; with "pipe" through a pipe into `cat > /dev/null`.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
  double seconds = 0;
  long maxRssKb = 0;
};

pid_t spawn(const std::vector<std::string>& args, const std::string& dir, int in, int out) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (in >= 0) dup2(in, 0);
  dup2(out, 1);
  // Warnings (a board's excluded names that match no one) are not measured.
  const int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) dup2(quiet, 2);
  for (int fd = 3; fd < 64; ++fd) close(fd);
  if (chdir(dir.c_str()) != 0) _exit(127);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

long waitFor(pid_t pid) {
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "quillory-bench: a measured command failed\n");
    std::exit(1);
  }
  return usage.ru_maxrss;
}

Sample timeRun(const std::vector<std::string>& args, const std::string& dir, bool throughPipe) {
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const auto start = std::chrono::steady_clock::now();
  Sample sample;
  if (throughPipe) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const pid_t drain = spawn({"cat"}, dir, fds[0], devNull);
    const pid_t pid = spawn(args, dir, -1, fds[1]);
    close(fds[0]);
    close(fds[1]);
    sample.maxRssKb = waitFor(pid);
    waitFor(drain);
  } else {
    sample.maxRssKb = waitFor(spawn(args, dir, -1, devNull));
  }
  sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(devNull);
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr, "usage: quillory-bench QUILLORY FLOOR BOARD_DIR PAIRS null|pipe [CONFIG]\n");
    return 2;
  }
  const std::string quillory = argv[1];
  const std::string floor = argv[2];
  const std::string dir = argv[3];
  const int pairs = std::atoi(argv[4]);
  const bool throughPipe = std::string(argv[5]) == "pipe";
  const std::vector<std::string> catArgs = {"cat", "BBS/MWORK/USERS.DAT"};
  const std::vector<std::string> floorArgs = {floor, "BBS/MWORK/USERS.DAT"};
  std::vector<std::string> quilloryArgs = {quillory};
  if (argc == 7) quilloryArgs.push_back(argv[6]);
  struct stat info;
  const double records =
      stat((dir + "/BBS/MWORK/USERS.DAT").c_str(), &info) == 0 ? static_cast<double>(info.st_size / 1024) : 0;

  // Warm the page cache and both programs.
  timeRun(catArgs, dir, false);
  timeRun(quilloryArgs, dir, throughPipe);

  std::vector<double> quilloryTimes, catTimes, floorTimes, ratios, nanosecondsPerRecord;
  long peakKb = 0;
  for (int i = 0; i < pairs; ++i) {
    const Sample q = timeRun(quilloryArgs, dir, throughPipe);
    const Sample c = timeRun(catArgs, dir, false);
    const Sample f = timeRun(floorArgs, dir, false);
    quilloryTimes.push_back(q.seconds);
    catTimes.push_back(c.seconds);
    floorTimes.push_back(f.seconds);
    ratios.push_back(q.seconds / c.seconds);
    if (records > 0) nanosecondsPerRecord.push_back((q.seconds - c.seconds) * 1e9 / records);
    peakKb = std::max(peakKb, q.maxRssKb);
  }
  std::printf("quillory %8.4f s   cat %8.4f s   floor %8.4f s   ratio %5.2f   %+6.1f ns/record   peak RSS %6ld kB\n",
              median(quilloryTimes), median(catTimes), median(floorTimes), median(ratios),
              nanosecondsPerRecord.empty() ? 0.0 : median(nanosecondsPerRecord), peakKb);
  return 0;
}
