// The pelmar-show commands: argument parsing and the file work around the
// compiler, the decompiler and the schema writers.
#include "show/show_tool.h"

#include <filesystem>

#include "graph/loader.h"
#include "graph/memory_estimate.h"
#include "show/assets.h"
#include "show/compiler.h"
#include "show/decompiler.h"
#include "show/id_table.h"
#include "show/schema.h"
#include "show/show_binary.h"

namespace pelmar::show {

namespace {

// The exit codes listed at the end match what the command functions return: usage always returns
// 2, and every read, write or check failure returns 1.
constexpr const char* kUsage =
    "Usage: pelmar-show COMMAND [ARGUMENTS]\n"
    "Compiles a readable show source into the player's data.bin and back, checks a source,\n"
    "prints the operator catalogue and evaluates single operators.\n"
    "\n"
    "Commands:\n"
    "  build SRC -o DATA         compile a show source into data.bin (checks it first)\n"
    "  dump DATA -o SRC          write a data.bin back as source (assets beside it)\n"
    "  check SRC                 report every problem of a source with its line\n"
    "  schema [--json-schema | --markdown] [-o FILE]\n"
    "                            the class catalogue (inputs, parameters, meanings, units,\n"
    "                            named values) as JSON; a JSON Schema of the source for\n"
    "                            editors; or the reference docs/classes.md\n"
    "  edit SRC [--music FILE] [--size WxH]\n"
    "                            open the editor: the show playing at the picture size\n"
    "                            WxH (default 640x360) with its operators, parameters,\n"
    "                            curves and timeline over the music; saves to SRC\n"
    "  eval (DATA | SRC.json) (--op N | --id NAME) [OPTIONS]\n"
    "                            evaluate one operator without a window: a value, mesh,\n"
    "                            array or text as JSON; a bitmap as PNG; a render or scene\n"
    "                            operator drawn headlessly as PNG, after the clips active\n"
    "                            at T (so the off-screen targets it reads hold what the\n"
    "                            player shows)\n"
    "\n"
    "Options of eval:\n"
    "  --op N                    the operator numbered N in the main graph (from 1)\n"
    "  --id NAME                 the operator with this id (DATA.ids.json beside DATA)\n"
    "  --time T                  show time in seconds (default 0)\n"
    "  --out FILE                write the result to FILE (JSON goes to stdout without it)\n"
    "  --size WxH                size of render and scene pictures (default 640x360)\n"
    "  --samples K, --range A B  a spline at K evenly spaced parameters from A to B\n"
    "                            (default 2, from 0 to 1)\n"
    "\n"
    "  --help                    print this text and exit\n"
    "  --version                 print the version and exit\n"
    "\n"
    "Exit codes: 0 success, 1 problems found or a file not read or written, 2 usage error.\n";

int usage(std::ostream& err, const std::string& problem) {
  if (!problem.empty()) err << "pelmar-show: " << problem << "\n";
  err << kUsage;
  return 2;
}

// Positional arguments and "-o FILE"; false on anything else.
bool splitArgs(const std::vector<std::string>& args, std::vector<std::string>& positional, std::string& output,
               std::vector<std::string>& flags) {
  // "-o" takes the next argument, and a later "-o" replaces an earlier one. Any other argument
  // longer than one character that starts with '-' is a flag, while a lone "-" counts as
  // positional.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 >= args.size()) return false;
      output = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      flags.push_back(args[i]);
    } else {
      positional.push_back(args[i]);
    }
  }
  return true;
}

bool writeText(const std::string& path, const std::string& text, std::ostream& err) {
  if (writeFileBytes(path, text.data(), text.size())) return true;
  err << "pelmar-show: cannot write " << path << "\n";
  return false;
}

// Compile errors always end the command with exit code 1.
int report(const CompileResult& r, std::ostream& err) {
  for (const Diagnostic& d : r.errors) err << d.text() << "\n";
  return 1;
}

// Structural findings: printed by build and check alike; true when one of
// them means a clip draws nothing.
bool reportFindings(const CompileResult& r, std::ostream& err) {
  bool clipErrors = false;
  for (const Diagnostic& d : r.findings) {
    err << d.text() << "\n";
    clipErrors = clipErrors || d.severity == Severity::ClipError;
  }
  return clipErrors;
}

int build(const std::string& src, const std::string& outPath, std::ostream& out, std::ostream& err) {
  CompileResult r = compileFile(src);
  if (!r.show) return report(r, err);
  // The player loads such a show, so it is built; check reports them as errors.
  reportFindings(r, err);
  const std::vector<uint8_t> stream = encodeShow(*r.show);
  // The limit applies to the decompressed stream, which is what the player has to hold, not to the
  // compressed file.
  if (stream.size() > kDecompressedCapacity) {
    err << src << ": the show is " << stream.size() << " bytes decompressed; the player reads at most "
        << kDecompressedCapacity << "\n";
    return 1;
  }
  const std::vector<uint8_t> file = compressStream(stream);
  if (!writeFileBytes(outPath, file.data(), file.size())) {
    err << "pelmar-show: cannot write " << outPath << "\n";
    return 1;
  }
  // The id table lets eval --id and dump name operators as this source did.
  const IdTable ids = collectIds(*r.show);
  const std::string tablePath = idTablePath(outPath);
  // A table is written only when the source gave any id. Otherwise a table left over from an
  // earlier build is removed. The error code is ignored, so a table that does not exist is not a
  // failure.
  if (!ids.main.empty() || !ids.loading.empty()) {
    if (!writeText(tablePath, idTableText(ids, stream), err)) return 1;
  } else {
    std::error_code ec;
    std::filesystem::remove(tablePath, ec);  // a stale table would be ignored, but do not leave one
  }
  out << outPath << ": " << file.size() << " bytes (" << stream.size() << " decompressed)\n";
  return 0;
}

int dump(const std::string& dataPath, const std::string& srcPath, std::ostream& out, std::ostream& err) {
  auto file = readFileBytes(dataPath);
  if (!file) {
    err << "pelmar-show: cannot read " << dataPath << "\n";
    return 1;
  }
  std::string problem;
  std::vector<uint8_t> stream;
  if (!decompressShow(file->data(), file->size(), stream, problem)) {
    err << dataPath << ": " << problem << "\n";
    return 1;
  }
  DecodeResult decoded = decodeShow(stream);
  if (!decoded.show) {
    err << dataPath << ": " << decoded.error << "\n";
    return 1;
  }
  auto ids = readIdTable(dataPath, stream);
  DumpResult d = decompile(*decoded.show, ids ? &*ids : nullptr);
  if (d.source.empty()) {
    err << dataPath << ": " << d.error << "\n";
    return 1;
  }
  const std::string dir = directoryOf(srcPath);
  for (auto& [name, bytes] : d.files) {
    const std::string path = resolvePath(dir, name);
    if (!writeFileBytes(path, bytes.data(), bytes.size())) {
      err << "pelmar-show: cannot write " << path << "\n";
      return 1;
    }
  }
  if (!writeText(srcPath, d.source, err)) return 1;
  out << srcPath << ": written";
  if (!d.files.empty()) out << " with " << d.files.size() << " asset file" << (d.files.size() > 1 ? "s" : "");
  out << "\n";
  return 0;
}

// Above this a show still plays where the machine has twice the memory (the
// player's default limit is half of it), but not on a small one.
constexpr uint64_t kMemoryWarning = uint64_t(1) << 30;

// The player's memory estimate of the show, at the player's default window
// size: the graph is loaded as the player loads it, without precalculation.
void reportMemory(const std::string& src, std::vector<uint8_t> stream, std::ostream& out, std::ostream& err) {
  // The shared context is reset before the load, so the estimate does not depend on earlier state.
  // It is reset again after, so the screen size set here does not stay behind.
  DemoContext::reset();
  const DisplaySettings settings;
  DemoContext::instance().setScreenSize(settings.width, settings.height);
  GraphLoader loader(&settings);
  if (!loader.openData(std::move(stream)) || !loader.loadMain(false)) {
    err << src << ": warning: no memory estimate: " << loader.error() << "\n";
  } else {
    const MemoryEstimate& e = loader.memoryEstimate();
    out << src << ": the show needs " << e.describe() << "\n";
    // The warning threshold is 1 GiB. For example, an estimate of 1.5 GiB warns that machines with
    // less than 3 GiB refuse the show.
    if (e.total > kMemoryWarning)
      err << src << ": warning: the show needs more than " << formatBytes(kMemoryWarning)
          << " of memory; the player refuses it on machines with less than " << formatBytes(2 * e.total)
          << " (its default limit is half the physical memory)\n";
  }
  DemoContext::reset();
}

// Check goes through the same steps as build but writes nothing. Findings that mean a clip draws
// nothing make it exit with 1, while the memory estimate is still printed.
int check(const std::string& src, std::ostream& out, std::ostream& err) {
  CompileResult r = compileFile(src);
  if (!r.show) return report(r, err);
  const bool clipErrors = reportFindings(r, err);
  std::vector<uint8_t> stream = encodeShow(*r.show);
  const size_t size = stream.size();
  if (size > kDecompressedCapacity) {
    err << src << ": the show is " << size << " bytes decompressed; the player reads at most " << kDecompressedCapacity
        << "\n";
    return 1;
  }
  if (clipErrors) {
    reportMemory(src, std::move(stream), out, err);
    return 1;
  }
  out << src << (r.findings.empty() ? ": fine\n" : ": builds, with the warnings above\n");
  reportMemory(src, std::move(stream), out, err);
  return 0;
}

}  // namespace

// Help and version are handled before any argument splitting. eval receives its arguments unsplit,
// because its options take values that splitArgs would treat as flags or positionals.
int runShowTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usage(err, "");
  const std::string& cmd = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    out << kUsage;
    return 0;
  }
  if (cmd == "--version") {
    out << "pelmar-show " << PELMAR_VERSION << "\n";
    return 0;
  }
  if (cmd == "eval") return runEval(rest, out, err);
  std::vector<std::string> pos, flags;
  std::string output;
  // splitArgs fails only when "-o" is the last argument.
  if (!splitArgs(rest, pos, output, flags)) return usage(err, "-o needs a file name");
  if (cmd == "build" || cmd == "dump") {
    if (pos.size() != 1 || output.empty() || !flags.empty())
      return usage(err, cmd + " takes one input file and -o OUTPUT");
    return cmd == "build" ? build(pos[0], output, out, err) : dump(pos[0], output, out, err);
  }
  if (cmd == "check") {
    if (pos.size() != 1 || !output.empty() || !flags.empty()) return usage(err, "check takes one source file");
    return check(pos[0], out, err);
  }
  if (cmd == "schema") {
    const bool json = flags.size() == 1 && flags[0] == "--json-schema";
    const bool markdown = flags.size() == 1 && flags[0] == "--markdown";
    // A schema run accepts exactly one flag or none. Two flags, or one unknown flag, give the
    // usage error; with no flag the catalogue JSON is written.
    if (!pos.empty() || (!flags.empty() && !json && !markdown))
      return usage(err, "schema takes only --json-schema or --markdown, and -o FILE");
    const std::string text = json ? sourceJsonSchema() : markdown ? catalogueMarkdown() : catalogueJson();
    if (output.empty()) {
      out << text;
      return 0;
    }
    return writeText(output, text, err) ? 0 : 1;
  }
  return usage(err, "unknown command " + cmd);
}

}  // namespace pelmar::show
