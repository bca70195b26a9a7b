/*
 * Checks how one bulletin comes out as plain text, ANSI colours and a web page, first by calling
 * the rendering functions directly and then by running the built viewer. kBulletin and kPlain are
 * a pair: raw input and the text expected from it, so a change to one needs a change to the other.
 * Tests that run the program put their input in a scratch folder, start the viewer there and
 * compare exit status, output and error text. Outside Windows that includes runs on a terminal
 * with a pause to answer; a Windows build compiles a shorter set of program runs instead.
 */
#include "view/terminal_view.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <random>

#include "testing/board.h"
#include "base/cp437.h"
#include "view/html_view.h"
#include "view/png_view.h"

namespace quillory::view {
namespace {

using namespace quillory::testing;

// A small bulletin with every kind of piece: codes, CP437 box drawing, a
// pause, a broken code and a control byte.
const std::string kBulletin =
    "@CLS@\r\n"
    "@X1E\xDA\xC4\xBF@X07 \x8E\xE1\r\n"
    "@X0Fhi & <b>\r\n"
    "@MOREON@@MORE@\r\n"
    "@Xzz@Y\x01@X0a!\n";

// kBulletin line by line: "@CLS@" vanishes but its line end stays, giving the first empty line; DA
// C4 BF become box corners and a dash; the line with the pause codes leaves only its line end. In
// the last line "zz" is not hexadecimal and "@Y" is no code, so both stay as text, byte 01 becomes
// a smiling face, and "@X0a" goes as a valid colour.
const std::string kPlain =
    "\n"
    "\u250C\u2500\u2510 \u00C4\u00DF\n"
    "hi & <b>\n"
    "\n"
    "@Xzz@Y\u263A!\n";

// Bytes that are control codes in ASCII have glyphs here: 01 and 7F must come out as pictures, not
// be passed on to a terminal. The two blanks differ: 00 gives an ordinary space, FF a no-break
// space. E1 is the German sharp s, which the bulletin above uses too.
TEST(Cp437Test, KnownGlyphs) {
  EXPECT_EQ(cp437ToUtf8('A'), "A");
  EXPECT_EQ(cp437ToUtf8(0x00), " ");
  EXPECT_EQ(cp437ToUtf8(0x01), "\u263A");
  EXPECT_EQ(cp437ToUtf8(0x7F), "\u2302");
  EXPECT_EQ(cp437ToUtf8(0xB3), "\u2502");
  EXPECT_EQ(cp437ToUtf8(0xDB), "\u2588");
  EXPECT_EQ(cp437ToUtf8(0xE1), "\u00DF");
  EXPECT_EQ(cp437ToUtf8(0xFF), "\u00A0");
}

TEST(TerminalViewTest, PlainTextHasNoEscapes) {
  const std::vector<std::string> pages = terminalPages(kBulletin, false);
  ASSERT_EQ(pages.size(), 2u);
  // Joining the pages must give the whole text, so the split at "@MORE@" may neither lose nor add
  // a byte.
  EXPECT_EQ(pages[0] + pages[1], kPlain);
}

// The first digit of a colour code is the background, the second the foreground, numbered in PC
// order and not in ANSI order. "@X1E" is therefore blue 1, SGR 44, under yellow 14, SGR 93; "@X0a"
// is black 0, SGR 40, under light green 10, SGR 92.
TEST(TerminalViewTest, ColoursAsAnsiAndRestoredAfterThePause) {
  const std::vector<std::string> pages = terminalPages(kBulletin, true);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0],
            "\x1b[2J\x1b[H\n"
            "\x1b[0;93;44m\u250C\u2500\u2510\x1b[0;37;40m \u00C4\u00DF\n"
            "\x1b[0;97;40mhi & <b>\n");
  // The second page opens by setting 0F again although the bulletin has no colour code there: the
  // pause prompt ends with a reset, which would otherwise leave the rest in the terminal's own
  // colours. The closing reset belongs to the last page alone, so the first page has none.
  EXPECT_EQ(pages[1], "\x1b[0;97;40m\n@Xzz@Y\u263A\x1b[0;92;40m!\n\x1b[0m");
}

TEST(TerminalViewTest, ArbitraryBytesNeverBreakIt) {
  // The fixed seed gives the same 2000 inputs on each run, so a failure can be repeated.
  std::mt19937 random(5);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 200, '\0');
    // About two bytes in three come from the letters of the display codes, so that whole and
    // broken codes turn up often; the rest are arbitrary. The literal has 13 characters and its
    // closing NUL, so index 13 is valid and adds zero bytes.
    for (char& c : bytes) c = random() % 3 ? "@XCLSMORE\r\n0F"[random() % 14] : static_cast<char>(random());
    // The arbitrary bytes can include a raw escape, 1B, which must not reach the output as such
    // when colours are off.
    for (const std::string& page : terminalPages(bytes, false)) EXPECT_EQ(page.find('\x1b'), std::string::npos);
    EXPECT_TRUE(htmlPage(bytes, "x").ends_with("</html>\n"));
  }
}

#ifndef _WIN32
// Runs quillory-view on a terminal, answering its pause with Enter.
TEST(TerminalViewTest, OnATerminalItPausesAtMore) {
  ScratchDir dir;
  writeFile(dir.file("b.bbs"), kBulletin);
  const RunResult result =
      runOnTerminal(QUILLORY_VIEW_BINARY, dir.path.string(), {"b.bbs"}, "(more: press Enter)\x1b[0m", "\n");
  EXPECT_EQ(result.status, 0);
  // The terminal turns each line feed into CR LF, hence the "\r\n" here where terminalPages gives
  // "\n". After Enter the prompt is wiped by a carriage return and an erase-line sequence, so the
  // second page starts on the prompt's own row.
  EXPECT_EQ(result.out,
            "\x1b[2J\x1b[H\r\n"
            "\x1b[0;93;44m\u250C\u2500\u2510\x1b[0;37;40m \u00C4\u00DF\r\n"
            "\x1b[0;97;40mhi & <b>\r\n"
            "\x1b[0;97;40m(more: press Enter)\x1b[0m\r\x1b[2K"
            "\x1b[0;97;40m\r\n@Xzz@Y\u263A\x1b[0;92;40m!\r\n\x1b[0m");
}

// GoogleTest builds a new fixture for each test, so each has a scratch folder of its own and files
// of one test cannot be seen by another.
class ViewRunTest : public ::testing::Test {
 protected:
  RunResult view(const std::vector<std::string>& args) {
    return runProgram(QUILLORY_VIEW_BINARY, dir.path.string(), args);
  }
  ScratchDir dir;
};

// With its output captured the viewer neither pauses nor colours: both pages arrive in one run,
// with no prompt between them.
TEST_F(ViewRunTest, PlainTextWhenNotATerminal) {
  writeFile(dir.file("b.bbs"), kBulletin);
  const RunResult result = view({"b.bbs"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kPlain);
  EXPECT_EQ(result.err, "");
}

TEST_F(ViewRunTest, HelpAndVersion) {
  const RunResult help = view({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: quillory-view [OPTION]... FILE\n"));
  EXPECT_EQ(view({"-h"}).out, help.out);
  EXPECT_NE(help.out.find("--html OUT.html"), std::string::npos);
  // Only a build that draws pictures offers them.
  EXPECT_EQ(help.out.find("--png") != std::string::npos, pngAvailable());
  // Not guarded by pngAvailable(): help must answer even where the build cannot take --png.
  EXPECT_EQ(view({"--png", "x.png", "--help"}).out, help.out);
  // The first of them answers, whatever else is there.
  EXPECT_EQ(view({"--bogus", "--help"}).out, help.out);
  EXPECT_EQ(view({"--version", "-h", "x", "y"}).out, "quillory-view 1.0.0\n");
  const RunResult version = view({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quillory-view 1.0.0\n");
}

TEST_F(ViewRunTest, BadInputIsOneLineOnStandardError) {
  writeFile(dir.file("b.bbs"), kBulletin);
  std::filesystem::create_directory(dir.path / "adir");
  // The folder a name was looked for in is named absolute.
  const std::string here = std::filesystem::canonical(dir.path).string();
  // The cases share one folder. b.bbs exists in it, so that a case naming it fails for its option
  // or its output and not for a missing input.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"missing.bbs"}, "quillory-view: cannot open the bulletin missing.bbs: no entry matching \"missing.bbs\" in " + here + "\n"},
      {{"adir"}, "quillory-view: cannot read the bulletin adir: Is a directory; it must be a regular file or a pipe\n"},
      {{"--html", "nodir/out.html", "b.bbs"}, "quillory-view: cannot write the page nodir/out.html: no entry matching \"nodir\" in " + here + "\n"},
      {{"--html", "adir", "b.bbs"}, "quillory-view: cannot write the page adir: Is a directory\n"},
      {{}, "quillory-view: no bulletin named (see quillory-view --help)\n"},
      {{"--bogus", "b.bbs"}, "quillory-view: unknown option '--bogus' (see quillory-view --help)\n"},
      {{"a", "b"}, "quillory-view: one bulletin at a time (see quillory-view --help)\n"},
      {{"--color=sometimes", "b.bbs"}, "quillory-view: --color takes always, never or auto, not 'sometimes' (see quillory-view --help)\n"},
      {{"--html"}, "quillory-view: --html needs a file name (see quillory-view --help)\n"},
      {{"--html", "b.bbs", "b.bbs"}, "quillory-view: cannot write the page b.bbs: refusing to write the page over the bulletin it shows\n"},
      {{"/dev/zero"}, "quillory-view: cannot read the bulletin /dev/zero: is a character device; it must be a regular file or a pipe\n"},
      // As the board names it: no DRIVE line says where its drive is.
      {{"C:\\NOBBS\\TOP15.BBS"},
       "quillory-view: cannot open the bulletin /NOBBS/TOP15.BBS (C:\\NOBBS\\TOP15.BBS): no entry matching \"NOBBS\" in / "
       "(the viewer reads no DRIVE line: give the host path)\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = view(c.args);
    // A command line it cannot take is a usage error, as with the GNU tools.
    EXPECT_EQ(result.status, c.err.ends_with("(see quillory-view --help)\n") ? 2 : 1) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(ViewRunTest, UnreadableFileForAUserWhoMayNotReadIt) {
  writeFile(dir.file("secret.bbs"), kBulletin);
  // Mode 0 denies reading to ordinary accounts but not to root, so the test asks access() which
  // outcome to expect instead of assuming one.
  chmod(dir.file("secret.bbs").c_str(), 0);
  const RunResult result = view({"secret.bbs"});
  if (access(dir.file("secret.bbs").c_str(), R_OK) == 0) {
    EXPECT_EQ(result.status, 0);  // root reads it anyway
  } else {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quillory-view: cannot open the bulletin secret.bbs: Permission denied\n");
  }
}

TEST_F(ViewRunTest, ColourModes) {
  writeFile(dir.file("b.bbs"), kBulletin);
  // The two pages are joined without a prompt, since these runs have no terminal to pause on.
  const std::string coloured = terminalPages(kBulletin, true)[0] + terminalPages(kBulletin, true)[1];
  EXPECT_EQ(view({"--color=always", "b.bbs"}).out, coloured);
  EXPECT_EQ(view({"--color", "b.bbs"}).out, coloured);
  EXPECT_EQ(view({"--color=never", "b.bbs"}).out, kPlain);
  EXPECT_EQ(view({"--color=auto", "b.bbs"}).out, kPlain);
  // "never" turns off the bulletin's colours but not the pause: the prompt still comes and must be
  // answered, or the second page is not reached.
  const RunResult onTerminal = runOnTerminal(QUILLORY_VIEW_BINARY, dir.path.string(), {"--color=never", "b.bbs"},
                                             "(more: press Enter)\x1b[0m", "\n");
  EXPECT_EQ(onTerminal.status, 0);
  // Only the pause prompt is coloured.
  EXPECT_EQ(onTerminal.out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(onTerminal.out.find("\x1b[0;93;44m"), std::string::npos);
}

// NO_COLOR and TERM=dumb, for the auto colours on a terminal; an explicit
// --color=always still colours under NO_COLOR.
TEST_F(ViewRunTest, EnvironmentTurnsColoursOff) {
  writeFile(dir.file("b.bbs"), kBulletin);
  for (const auto& [name, value] : {std::pair{"NO_COLOR", "1"}, std::pair{"TERM", "dumb"}}) {
    const char* old = std::getenv(name);
    // The value is copied because setenv may invalidate the pointer getenv returned; after that,
    // old only tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    setenv(name, value, 1);
    const RunResult plain = runOnTerminal(QUILLORY_VIEW_BINARY, dir.path.string(), {"b.bbs"}, "(more: press Enter)", "\n");
    const RunResult always = runOnTerminal(QUILLORY_VIEW_BINARY, dir.path.string(), {"--color=always", "b.bbs"},
                                           "(more: press Enter)", "\n");
    // Put back before the next round: with NO_COLOR still set, the TERM round would pass whatever
    // the viewer made of TERM. A variable that was absent is removed, not left empty.
    old ? setenv(name, saved.c_str(), 1) : unsetenv(name);
    EXPECT_EQ(plain.status, 0) << name;
    EXPECT_EQ(plain.out.find("\x1b[0;"), std::string::npos) << name;
    EXPECT_EQ(plain.out.find("\x1b[2J"), std::string::npos) << name;
    EXPECT_NE(always.out.find("\x1b[0;93;44m"), std::string::npos) << name;
  }
}

TEST_F(ViewRunTest, FilesAreFoundAsQuilloryFindsThem) {
  std::filesystem::create_directories(dir.path / "gen");
  writeFile(dir.file("gen/top15.bbs"), kBulletin);
  writeFile(dir.file("-x.bbs"), kBulletin);
  // The drive letter is dropped, the backslash taken as a separator and case ignored, so this
  // finds gen/top15.bbs below the working folder. The next line mixes a host path with a
  // board-style ending.
  EXPECT_EQ(view({"C:GEN\\TOP15.BBS"}).out, kPlain);
  EXPECT_EQ(view({dir.path.string() + "\\GEN\\Top15.bbs"}).out, kPlain);
  // After "--" a leading dash no longer marks an option; the line below shows that even --help is
  // then looked up as a file.
  EXPECT_EQ(view({"--", "-x.bbs"}).out, kPlain);
  EXPECT_EQ(view({"--", "--help"}).err, "quillory-view: cannot open the bulletin --help: no entry matching \"--help\" in " +
                                            std::filesystem::canonical(dir.path).string() + "\n");
}

// The one reading of display codes: "@X" needs two hexadecimal digits of
// either case to be a colour; anything else is text in every mode.
TEST_F(ViewRunTest, BrokenColourCodesAreTextInEveryMode) {
  // Traced: "@X0F" sets 0F; "@Xt" fails at "t" and stays text; "@x1e" is a colour despite its
  // small letters; "@XA" has one digit and then a carriage return, so it stays text in colour 1E.
  writeFile(dir.file("x.bbs"), "@X0F@Xtreme @x1e@XA\r\n");
  const RunResult terminal = view({"--color=always", "x.bbs"});
  EXPECT_EQ(terminal.out, "\x1b[0;97;40m@Xtreme \x1b[0;93;44m@XA\n\x1b[0m");
  ASSERT_EQ(view({"--html", "x.html", "x.bbs"}).status, 0);
  // The class names carry the same digits in decimal: 0F is f15 on b0, 1E is f14 on b1.
  EXPECT_NE(readFile(dir.file("x.html")).find("<span class=\"f15 b0\">@Xtreme </span><span class=\"f14 b1\">@XA\n"),
            std::string::npos);
  if (!pngAvailable()) return;
  const RunResult png = view({"--png", "x.png", "x.bbs"});
  EXPECT_EQ(png.status, 0) << png.err;
}

TEST_F(ViewRunTest, LargeInputsAreRefusedOrCheap) {
  // 20 MiB is over the limit of 16777216 bytes, which is 16 MiB; the file of line feeds below is
  // exactly at it and must still be accepted.
  writeFile(dir.file("big.bbs"), std::string(20 * 1024 * 1024, 'x'));
  EXPECT_EQ(view({"big.bbs"}).err, "quillory-view: cannot read the bulletin big.bbs: holds more than 16777216 bytes\n");
  // Line feeds up to the limit: memory stays a small multiple of the input.
  writeFile(dir.file("lines.bbs"), std::string(16 * 1024 * 1024, '\n'));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"lines.bbs"}, {"--html", "l.html", "lines.bbs"}}) {
    const RunResult result = view(args);
    EXPECT_EQ(result.status, 0) << args[0];
    // The bound is in KiB: 8 * 16 * 1024 is 131072, or 128 MiB, eight times the input. Line feeds
    // are the hard case, as any storage kept per line is then paid for every byte.
    EXPECT_LT(result.maxRssKb, 8 * 16 * 1024) << args[0];
  }
}

TEST_F(ViewRunTest, FailedWriteLeavesTheOldPageWhole) {
  writeFile(dir.file("b.bbs"), kBulletin);
  writeFile(dir.file("b.html"), "the old page");
  // The page is longer than 100 bytes, so the write fails partway, after output has begun.
  const RunResult result = runProgram(QUILLORY_VIEW_BINARY, dir.path.string(), {"--html", "b.html", "b.bbs"},
                                      {.fileSizeLimit = 100});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quillory-view: cannot write the page b.html: File too large\n");
  EXPECT_EQ(readFile(dir.file("b.html")), "the old page");
  // Two entries, the bulletin and the old page: a failed write must leave no temporary file
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 2);
}

// The page's title is the file's own name, not the folders it lies in (the
// page may go on the board's web site), or the text --title gives: either
// kept as UTF-8, with no control character, and escaped for HTML.
TEST_F(ViewRunTest, PageTitleIsTheFileNameOrTheGivenText) {
  std::filesystem::create_directory(dir.path / "sub");
  writeFile(dir.file("sub/b.bbs"), kBulletin);
  // The title follows the name as typed, so SUB\B.BBS gives capitals although the file on disk is
  // in small letters. In the last case the escape byte, the two-byte control character C2 9B and
  // the invalid byte FF become one "?" each. Literals are split after some escapes because a
  // following "e" or "b" would be read as another hexadecimal digit.
  const struct {
    std::vector<std::string> args;
    std::string title;
  } cases[] = {
      {{"sub/b.bbs"}, "b.bbs"},
      {{"SUB\\B.BBS"}, "B.BBS"},
      {{dir.file("sub/b.bbs")}, "b.bbs"},
      {{"--title", "Top <15> & \"all\"", "sub/b.bbs"}, "Top &lt;15&gt; &amp; &quot;all&quot;"},
      {{"--title", "Gr\xC3\xBC\xC3\x9F" "e", "sub/b.bbs"}, "Gr\xC3\xBC\xC3\x9F" "e"},
      {{"--title", "a\x1b[2J\xC2\x9B" "b\xFF", "sub/b.bbs"}, "a?[2J?b?"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--html", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = view(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("<title>" + c.title + "</title>"), std::string::npos) << c.title;
  }
  // Standard input has no file name to show, so the title falls back to a fixed word.
  const RunResult piped = runProgram(
      "/bin/sh", dir.path.string(), {"-c", shellCommandFor(QUILLORY_VIEW_BINARY) + " --html - - < sub/b.bbs"});
  EXPECT_NE(piped.out.find("<title>Bulletin</title>"), std::string::npos);
  EXPECT_EQ(view({"--html", "-", "sub/b.bbs", "--title"}).err, "quillory-view: --title needs a text (see quillory-view --help)\n");
}

TEST_F(ViewRunTest, HtmlPageIsSelfContained) {
  writeFile(dir.file("b.bbs"), kBulletin);
  ASSERT_EQ(view({"--html", "b.html", "b.bbs"}).status, 0);
  const std::string html = readFile(dir.file("b.html"));
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
  // Each of these would make a browser fetch something from elsewhere, or run a script.
  for (const char* absent : {"<script", "src=", "href=", "url(", "@import"}) {
    EXPECT_EQ(html.find(absent), std::string::npos) << absent;
  }
  EXPECT_NE(html.find("<span class=\"f14 b1\">\u250C\u2500\u2510</span>"), std::string::npos);
  EXPECT_NE(html.find("hi &amp; &lt;b&gt;"), std::string::npos);
  EXPECT_NE(html.find("class=\"more\""), std::string::npos);
  // The bulletin never uses colour 9, so this shows that the style sheet does not depend on the
  // colours in use.
  EXPECT_NE(html.find(".f9{color:#5555FF}"), std::string::npos);
}

#else
// quillory-view on Windows: the text with CR LF line ends, a web page, and
// the picture that needs libansilove said to be missing.
TEST(WindowsViewTest, ShowsTheBulletin) {
  ScratchDir dir;
  // Written in capitals and asked for in small letters below. The text has one line end after
  // "@CLS@" and one after the pause codes, which are the empty lines around the box in the
  // expected output.
  writeFile(dir.file("B.BBS"), "@CLS@\r\n@X0F\xDA\xC4\xBF hi\r\n@MOREON@@MORE@\r\n");
  const RunResult text = runWindowsProgram(QUILLORY_VIEW_BINARY, dir.path, {"b.bbs"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "\r\n\u250C\u2500\u2510 hi\r\n\r\n");
  const RunResult page = runWindowsProgram(QUILLORY_VIEW_BINARY, dir.path, {"--html", "b.html", "B.BBS"});
  EXPECT_EQ(page.status, 0) << page.err;
  EXPECT_NE(readFile(dir.file("b.html")).find("<span class=\"f15 b0\">\u250C\u2500\u2510 hi\n"), std::string::npos);
  const RunResult picture = runWindowsProgram(QUILLORY_VIEW_BINARY, dir.path, {"--png", "b.png", "B.BBS"});
  // Status 2, as for other command lines the viewer cannot take; the picture is turned down as an
  // option, not as a failed drawing.
  EXPECT_EQ(picture.status, 2);
  EXPECT_EQ(picture.err, "quillory-view: --png: this build has no picture support (it needs libansilove)\r\n");
  const RunResult help = runWindowsProgram(QUILLORY_VIEW_BINARY, dir.path, {"--help"});
  EXPECT_EQ(help.out.find("--png"), std::string::npos);
}

// Pipes and devices have no identity to compare: the page of a bulletin
// read from one is written to another, not refused as written over it.
TEST(WindowsViewTest, PipesAndDevicesAreNeverTheBulletinShown) {
  ScratchDir dir;
  const RunResult piped = runWindowsProgram(QUILLORY_VIEW_BINARY, dir.path, {"--html", "-", "-"}, kBulletin);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out, htmlPage(kBulletin, "Bulletin"));
  // NUL discards the page, so only the status and the silence on standard error can be checked.
  const RunResult devices = runWindowsProgram(QUILLORY_VIEW_BINARY, dir.path, {"--html", "NUL", "-"});
  EXPECT_EQ(devices.status, 0) << devices.err;
  EXPECT_EQ(devices.err, "");
}
#endif

}  // namespace
}  // namespace quillory::view
