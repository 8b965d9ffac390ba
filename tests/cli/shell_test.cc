// Several commands in one process, typed at a terminal.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "cli_test.h"
#include "support/canary.h"
#include "support/wait_until.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using vptz_test::CliTest;
using vptz_test::Content;
using vptz_test::Count;
using vptz_test::InTerminal;
using vptz_test::Process;
using vptz_test::RunResult;
using vptz_test::WaitUntil;
using vptz_test::Words;

class ShellTest : public CliTest {
 protected:
  std::string history() const { return broker.folder() + "/state/vptzctl/history"; }

  Words Environment() const {
    return {environment()[0], "TERM=dumb", "INPUTRC=/dev/null", "HOME=" + broker.folder(),
            "XDG_STATE_HOME=" + broker.folder() + "/state"};
  }

  // A shell in a terminal of its own; keys are written to its input.
  void Open(const std::string& options = "") {
    terminal_.emplace(InTerminal(ToolOnBus(options + " shell")), Environment());
    ASSERT_TRUE(Shows("vptzctl> ")) << Output();
  }

  void Press(const std::string& keys) { terminal_->Write(keys); }

  // Presses Ctrl-C, and again when that has had no effect within two seconds: what
  // it is to end may not have begun.
  bool InterruptUntil(const std::function<bool()>& done) {
    for (int tries = 0; tries < 5; ++tries) {
      Press("\x03");
      if (WaitUntil(done, std::chrono::seconds(2))) return true;
    }
    return false;
  }

  // At the prompt, as a person does who has seen it.
  void Type(const std::string& keys) {
    const std::string prompt = "vptzctl> ";
    EXPECT_TRUE(WaitUntil([&] {
      const std::string output = Output();
      return output.size() >= prompt.size() && output.substr(output.size() - prompt.size()) == prompt;
    })) << Output();
    Press(keys);
  }

  std::string Output() const { return terminal_->Output(); }

  bool Shows(const std::string& text, std::size_t times = 1) {
    return WaitUntil([&] { return Count(Output(), text) >= times; });
  }

  bool PromptsAgain(std::size_t times) { return Shows("vptzctl> ", times); }

  int Wait() { return terminal_->Wait(); }

  int Leave() {
    Type("\x04");
    return Wait();
  }

 private:
  std::optional<Process> terminal_;
};

TEST_F(ShellTest, RunsWhatIsTypedAndLeavesAtTheEndOfInput) {
  Open();
  Type("ptz stop 1\n");
  EXPECT_TRUE(Shows("ptz stop: camera 1, pan, tilt, zoom: done"));
  Type("dance\n");
  EXPECT_TRUE(Shows("there is no command \"dance\""));
  Type("power status\n");
  EXPECT_TRUE(Shows("power  on")) << Output();
  EXPECT_EQ(Leave(), 0);
}

TEST_F(ShellTest, KeysThatAreTypedAheadReachTheNextPromptsAsTheyWerePressed) {
  constexpr int kLines = 60;
  Open("--timeout 60");
  Type("status\n");
  EXPECT_TRUE(Shows("running"));
  service->Signal(SIGSTOP);
  Type("ptz stop 1\n");
  EXPECT_TRUE(Shows("ptz stop 1\r\n")) << Output();
  for (int i = 0; i < kLines; ++i) {
    Press("ptz posix");
    Press("\x7ftion 1\n");
  }
  Press("xx\x15power status\n\x04");
  service->Signal(SIGCONT);
  EXPECT_EQ(Wait(), 0) << Output();
  EXPECT_EQ(Count(Output(), "track mode"), static_cast<std::size_t>(kLines));
  EXPECT_EQ(Count(Output(), "power  on"), 1u);
  EXPECT_EQ(Count(Output(), "there is no command"), 0u);
}

TEST_F(ShellTest, AQuestionIsAnsweredByWhatIsTypedBehindIt) {
  const std::string path = Write("presets.json", R"({"format": "vptz-presets", "version": 1, "presets":)"
                                                 R"( [{"token": "a", "pan": 1, "tilt": 0, "zoom": 1}]})");
  Open();
  Type("preset import 1 " + path + "\n");
  EXPECT_TRUE(Shows("Go on? [y/N] ")) << Output();
  Press("nn\x7f\x7fy\n");
  EXPECT_TRUE(Shows("returns    yes")) << Output();
  EXPECT_EQ(Leave(), 0);
}

TEST_F(ShellTest, TheTerminalIsGivenBackWhateverEndsTheShell) {
  service->Signal(SIGSTOP);
  std::string shell;
  for (const std::string& word : ToolOnBus("--timeout 3600 shell")) shell += word + " ";
  const std::string inner = Write("inner.sh", "echo $$ >pid\nexec " + shell + "\n");
  const std::string outer =
      Write("outer.sh", "cd " + broker.folder() + "\nstty -a >before\nsh " + inner + "\nstty -a >after\n");
  Process terminal(InTerminal({"sh", outer}), Environment());
  EXPECT_TRUE(WaitUntil([&] { return Count(terminal.Output(), "vptzctl> ") == 1; })) << terminal.Output();
  terminal.Write("ptz stop 1\n");
  EXPECT_TRUE(WaitUntil([&] { return Count(terminal.Output(), "ptz stop 1\r\n") == 1; }));
  kill(std::stoi(Content(broker.folder() + "/pid")), SIGTERM);
  terminal.Wait();
  service->Signal(SIGCONT);
  EXPECT_NE(Content(broker.folder() + "/before"), "");
  EXPECT_EQ(Content(broker.folder() + "/after"), Content(broker.folder() + "/before"));
}

TEST_F(ShellTest, ExitLeaves) {
  Open("--json");
  Type("status\n");
  EXPECT_TRUE(Shows("{\"command\":\"status\""));
  Type("exit\n");
  EXPECT_EQ(Wait(), 0);
}

TEST_F(ShellTest, CompletesCommandsAndCameras) {
  Sql("UPDATE device SET host_name = 'Stage left' WHERE id = 1");
  Open();
  Type("ptz sto\tSt\t--til\t\n");
  EXPECT_TRUE(Shows("ptz stop: camera 1, tilt: done")) << Output();
  EXPECT_THAT(Output(), HasSubstr("ptz stop Stage\\ left --tilt"));
  EXPECT_EQ(Leave(), 0);
}

TEST_F(ShellTest, AnInterruptDropsTheLine) {
  Open();
  Type("power off");
  EXPECT_TRUE(Shows("power off"));
  Press("\x03");
  EXPECT_TRUE(PromptsAgain(2));
  Type("power status\n");
  EXPECT_TRUE(Shows("power  on")) << Output();
  EXPECT_EQ(Leave(), 0);
}

TEST_F(ShellTest, AnInterruptWithinASearchOfTheHistoryRunsNothing) {
  Open();
  Type("power off\n");
  EXPECT_TRUE(Shows("power off: done"));
  Type("power on\n");
  EXPECT_TRUE(Shows("power on: done"));
  Type(
      "\x12"
      "off");
  EXPECT_TRUE(Shows("power off", 3)) << Output();
  Press("\x03");
  EXPECT_TRUE(PromptsAgain(4));
  Type("power status\n");
  EXPECT_TRUE(Shows("power  on")) << Output();
  EXPECT_EQ(Leave(), 0);
}

TEST_F(ShellTest, AnInterruptEndsTheCommandOnly) {
  Open();
  Type("ptz watch 1 --interval 0.01\n");
  EXPECT_TRUE(Shows(" s   pan ", 3)) << Output();
  Press("\x03");
  EXPECT_TRUE(PromptsAgain(2));
  Type("ptz stop 1\n");
  EXPECT_TRUE(Shows("zoom: done"));
  EXPECT_EQ(Leave(), 0);
}

TEST_F(ShellTest, AnInterruptEndsACallThatGetsNoAnswer) {
  Open("--timeout 3600");
  Type("status\n");
  EXPECT_TRUE(Shows("running"));
  service->Signal(SIGSTOP);
  Type("ptz stop 1\n");
  EXPECT_TRUE(Shows("ptz stop 1\r\n")) << Output();
  EXPECT_TRUE(InterruptUntil([&] { return Output().find("vptzctl: interrupted") != std::string::npos; }))
      << Output();
  service->Signal(SIGCONT);
  Type("ptz stop 2\n");
  EXPECT_TRUE(Shows("ptz stop: camera 2, pan, tilt, zoom: done")) << Output();
  EXPECT_EQ(Leave(), 0);
}

TEST_F(ShellTest, ASecondInterruptEndsACallOfACommandThatWatches) {
  Open("--timeout 3600");
  Type("ptz watch 1 --interval 0.01\n");
  EXPECT_TRUE(Shows(" s   pan ", 3));
  service->Signal(SIGSTOP);
  EXPECT_TRUE(InterruptUntil([&] { return Count(Output(), "vptzctl> ") >= 2; })) << Output();
  service->Signal(SIGCONT);
  Type("ptz stop 2\n");
  EXPECT_TRUE(Shows("ptz stop: camera 2")) << Output();
  EXPECT_EQ(Leave(), 0);
}

TEST_F(ShellTest, AStopArrivesHoweverOftenTheDriveIsInterrupted) {
  Open();
  Type("ptz drive 1 --pan 20 --for 3600\n");
  EXPECT_TRUE(ReachesSpeeds("1", 20, 0, 0));
  Press("\x03\x03\x03");
  EXPECT_TRUE(ReachesSpeeds("1", 0, 0, 0)) << Output();
  EXPECT_TRUE(PromptsAgain(2));
  Type("ptz stop 2\n");
  EXPECT_TRUE(Shows("ptz stop: camera 2")) << Output();
  EXPECT_EQ(Leave(), 0);
}

TEST_F(ShellTest, RemembersLinesInAFileForItsOwnerOnly) {
  Open();
  Type("power status\n");
  EXPECT_TRUE(Shows("power  on"));
  Type("device login 1 admin typed-by-mistake\n");
  EXPECT_TRUE(Shows("see 'vptzctl device login --help'"));
  Type(" ptz stop 1\n");
  EXPECT_TRUE(Shows("ptz stop: camera 1"));
  Type("device add-onvif http://me:typed-by-mistake@192.0.2.91/\n");
  EXPECT_TRUE(PromptsAgain(5));
  EXPECT_EQ(Leave(), 0);
  EXPECT_EQ(Content(history()), "power status\n");
  struct stat status = {};
  ASSERT_EQ(stat(history().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  Open();
  Type("\x10\n");  // the line before
  EXPECT_TRUE(Shows("power  on")) << Output();
  EXPECT_EQ(Leave(), 0);
}

TEST_F(ShellTest, AFileThatOthersCouldReadIsClosedToThem) {
  std::filesystem::create_directories(broker.folder() + "/state/vptzctl");
  std::ofstream(history()) << "status\n";
  ASSERT_EQ(chmod(history().c_str(), 0644), 0);
  Open();
  EXPECT_EQ(Leave(), 0);
  struct stat status = {};
  ASSERT_EQ(stat(history().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(ShellTest, ABatchHasNoHistory) {
  const RunResult result = vptz_test::Run(ToolOnBus("shell"), Environment(), "status\n");
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_FALSE(std::filesystem::exists(broker.folder() + "/state"));
}

TEST_F(ShellTest, AsksForAPasswordWithoutAnEcho) {
  Open();
  Type("device login 1 admin\n");
  EXPECT_TRUE(Shows("Password: "));
  Press(VPTZ_TEST_CANARY "\n");
  EXPECT_TRUE(PromptsAgain(2));
  EXPECT_EQ(Leave(), 0);
  EXPECT_THAT(Output() + Content(history()), Not(HasSubstr(VPTZ_TEST_CANARY)));
  EXPECT_EQ(Content(history()), "device login 1 admin\n");
}

}  // namespace
