/*
 * Hands the screen to a command interpreter and rebuilds it afterwards, or sets quit_flag.
 */
#include "frame/system_commands.h"

#include "config/settings.h"
#include "frame/command_loop.h"
#include "frame/frame_messages.h"
#include "frame/window_commands.h"
#include "screen/popup.h"
#include "screen/text_window.h"
#include "system/command_interpreter.h"
#include "system/sjis_text.h"
#include "system/std_output.h"

void shell_command() {
  screen_restore();
  dos_puts(sjis_text(MSG_SHELL_NOTICE));
  dos_puts("\n");
  // Flushed before the interpreter starts, so that the notice comes ahead of its output.
  dos_flush_stdout();
  sys_run_command_interpreter();
  screen_setup();
  draw_editor_key_labels(static_cast<uint16_t>(settings.barcolor));
  draw_all_texts();
}

void exit_command() { quit_flag = 1; }
