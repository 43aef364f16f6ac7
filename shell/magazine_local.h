// The controller's steps shared by the shell's own units (the frame, the view
// commands, navigation); not for callers outside shell/.
#pragma once

#include "shell/magazine.h"

#include <functional>

// 1 when frame may be drawn into; 0 (and frame_abandoned set) when the back
// surface cannot be locked.
int magazine_video_lock();

// ---- View commands and page transitions ---------------------------------

void magazine_check_pointer_activity();
void magazine_run_view_command();
void magazine_choose_view_command();
void magazine_draw_view(DrawKind kind, int toWorkImage, int imageIndex);
void magazine_animate_page_turn(const int oldView[2], float oldFraction);
void magazine_animation_step_tail(float oldFraction, float t);
// The one timed loop of every animation: frame(t, step) from t = 0.01 until
// duration milliseconds have passed, each step presenting one picture; it
// ends early when frame returns 0 (the frame was abandoned).
void magazine_animate(int duration, const std::function<int(float t, int step)>& frame);
// Panel animation steps, each followed by the decor and the presentation.
void magazine_animate_panel(const std::function<void(float t)>& step, float oldFraction,
                            int duration);

// ---- Navigation and actions ---------------------------------------------

void magazine_stack_push();
void magazine_stack_pop();
void magazine_go_back();
// The frame steps after the view command (back ... next panel), in order.
void magazine_actions();
