// Frame pacing: presentations at most at the target rate, input looked for
// between them.
#pragma once

// Presentations per second; 0 leaves the loop unpaced.
void pace_set_rate(int fps);
int pace_rate();
// Between frames: sleeps in 1 ms polls until the next frame is due; 0 as
// soon as an event is waiting, 1 when the frame may run.
int pace_wait_for_frame();
// Before every flip (frames and animation steps): waits until the
// presentation is due and books the next one.
void pace_before_flip();
// A frame that showed nothing still takes its period: books the next one,
// so a still page waits instead of running frames back to back.
void pace_frame_without_flip();
