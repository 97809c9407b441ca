#include "launcher/launcher.h"

#include "platform/platform.h"
#include "uikit/us_flist.h"

namespace vornex {

kit::MEN Options = {
    10,
    6,
    1,
    "  Your choices are: ",
    {" \aStudy minimum evolution tree ", " \aDisplay already saved trees ",
     " \aView saved trees showing standard errors of branch lengths ", " \aQuit ", nullptr},
    1};

namespace {

const char kPattern[] = "\xC2\xC4\xC4\xC1\xC4\xC4\xC4";
// The credit line; each marked letter shows in the banner's highlight colour.
const char kBanner[] =
    "  \aV\aO\aR\aN\aE\aX   minimum-evolution trees with standard errors     "
    "(c) 2026 VORNEX team";

const char* const kCommands[] = {"fenlak.exe", "praxol.exe", "glimdar.exe"};

void black_screen() {
  kit::textcolor(7);
  kit::textbackground(0);
  kit::clrscr();
}

}  // namespace

void run_launcher() {
  kit::initial(kPattern, kBanner, "");
  kit::textcolor(7);
  kit::textbackground(0);
  for (;;) {
    const int choice = kit::Menu(&Options);
    if (choice >= 1 && choice <= 3) {
      // A missing program has had its message from the platform; the outcome
      // does not matter here.
      plat::run_program(kCommands[choice - 1], {});
      // The program left its own screen, or a cleared one: the whole frame
      // comes back, so the menu never stands on a bare screen.
      kit::initial(kPattern, kBanner, "");
      kit::textcolor(7);
      kit::textbackground(0);
      // The press that started it had its release go to the program.
      kit::MouseStatus = plat::mouse_buttons() ? 1 : 0;
      continue;
    }
    black_screen();
    plat::exit_program(0);
  }
}

}  // namespace vornex
