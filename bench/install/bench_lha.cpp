// Our LHA stand-in against lhasa on one archive of 2,000 members (16 MB,
// -lh5-, written by jlha): into an empty directory and over the tree it
// left. Both trees are compared afterwards. Goal: within 1.5 times lhasa.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Gives the program's exit code, or -1 when it could not be started or was ended by a signal.
// `words` is a copy, which gives argv writable strings that live until the child has been waited
// for. Only stdout is silenced, so error messages still show.
int run(std::vector<std::string> words, const std::string& dir = "") {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Changes the directory of the child alone, which lets jlha be given member names relative to
  // the source tree.
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Best of three runs, in seconds; `prepare` runs before each.
template <class Prepare>
double best_of(const std::vector<std::string>& words, Prepare prepare) {
  // The clock starts after prepare(), so emptying a directory is not timed. One failed run gives
  // up with -1 instead of a time.
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    prepare();
    auto start = Clock::now();
    if (run(words) != 0) {
      std::fprintf(stderr, "failed: %s\n", words[0].c_str());
      return -1;
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

bool same_trees(const std::string& a, const std::string& b) {
  // Directory iteration has no set order, so the entries are sorted before they are compared.
  // Names are put in upper case, which makes dir0/f10000.dat match DIR0/F10000.DAT; anything but a
  // regular file counts as size 0.
  auto list = [](const std::string& root) {
    std::vector<std::pair<std::string, uintmax_t>> out;
    for (auto& e : fs::recursive_directory_iterator(root)) {
      std::string rel = fs::relative(e.path(), root).string();
      std::transform(rel.begin(), rel.end(), rel.begin(), ::toupper);
      out.push_back({rel, e.is_regular_file() ? e.file_size() : 0});
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  return list(a) == list(b) && run({"diff", "-r", "-q", "-i", a, b}) <= 1;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench_install_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string root = pattern;
  const std::string src = root + "/src";
  // 2,000 files of 8 KB in four directories, text-like so -lh5- has work.
  std::mt19937 rng(7);
  // The generator has a fixed seed, so the same files are made each time and results of different
  // days can be compared.
  const char* words[] = {"LINE ", "POINT ", "ARC ", "LAYER ", "0.125 ", "17 ", "TEXT ", "\r\n"};
  std::vector<std::string> members;
  for (int d = 0; d < 4; ++d) fs::create_directories(src + "/DIR" + std::to_string(d));
  for (int i = 0; i < 2000; ++i) {
    // Member 5 becomes DIR1/F10005.DAT. Adding 10000 keeps every number at five digits, and the
    // names within 8.3.
    std::string rel = "DIR" + std::to_string(i % 4) + "/F" + std::to_string(10000 + i) + ".DAT";
    std::string data;
    while (data.size() < 8192) data += words[rng() % 8];
    // The last word usually runs past the end; this cuts each file to exactly 8192 bytes.
    data.resize(8192);
    // The unnamed stream closes at the end of the statement, so the file is complete before jlha
    // reads it.
    std::ofstream(src + "/" + rel, std::ios::binary) << data;
    members.push_back(rel);
  }
  const std::string archive = root + "/BIG.LZH";
  std::vector<std::string> jlha = {"jlha", "ao5q", archive};
  jlha.insert(jlha.end(), members.begin(), members.end());
  if (run(jlha, src) != 0) {
    std::printf("jlha is missing (jlha-utils and a Java runtime): no archive, no benchmark\n");
    fs::remove_all(root);
    return 0;
  }
  const std::string ours_dir = root + "/ours", ref_dir = root + "/ref";
  // Makes a prepare step for best_of() that empties `d`. The inner lambda holds its own copy of
  // the path, as it is called after this one has returned.
  auto empty = [](const std::string& d) {
    return [d] {
      fs::remove_all(d);
      fs::create_directories(d);
    };
  };
  auto keep = [] {};
  std::vector<std::string> ours = {LHA_PROGRAM, "x", "/c", "/m1", "/n2", archive, ours_dir + "/", "*.*"};
  std::vector<std::string> lhasa = {"lhasa", "xq2fw=" + ref_dir, archive};
  // The order matters: the runs into an empty directory come first, and the last of them leaves
  // the tree that the `keep` runs then write over.
  double lhasa_empty = best_of(lhasa, empty(ref_dir));
  double ours_empty = best_of(ours, empty(ours_dir));
  double lhasa_over = best_of(lhasa, keep);
  double ours_over = best_of(ours, keep);
  bool same = same_trees(ours_dir, ref_dir);
  std::printf("2,000 members, %.1f MB unpacked, archive %.1f MB (-lh5-, jlha)\n", 2000 * 8192 / 1048576.0,
              fs::file_size(archive) / 1048576.0);
  std::printf("into an empty directory: lhasa %.3f s, ours %.3f s (%.2fx)\n", lhasa_empty, ours_empty,
              ours_empty / lhasa_empty);
  std::printf("over the existing tree:  lhasa %.3f s, ours %.3f s (%.2fx)\n", lhasa_over, ours_over,
              ours_over / lhasa_over);
  std::printf("trees %s; goal: within 1.5x lhasa\n", same ? "equal" : "DIFFER");
  fs::remove_all(root);
  // Only the comparison of the trees decides the exit code; the time goal is printed but not
  // enforced.
  return same ? 0 : 1;
}
