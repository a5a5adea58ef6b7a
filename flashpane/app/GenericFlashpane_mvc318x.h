// The progress screen program's own functions and state, shared by its main
// and its tests. Results 1/0 mean success/failure.
#pragma once

#include <csignal>
#include <cstddef>

enum LedState : unsigned char { LED_IDLE = 0, LED_BURN = 1, LED_SUCCESS = 2, LED_FAIL = 3 };

const char kInitialMessage[] = "Please do not turn off the power!";

// The status text the display thread shows; written through setStatus (and
// the status-line rules), read through copyStatus, both under one mutex.
extern char statusMessage[256];
// SIGINT as sigintHandler recorded it; handlePendingSignal acts on it.
extern volatile sig_atomic_t pendingSignal;

void setStatus(const char* text);
// Copies the status text into out (256 bytes), terminated.
void copyStatus(char* out);
unsigned char ledStateNow();

bool graphicInit(bool (*startUi)());
void graphicDeInit();
int gdmaInit();
void showGraphic(void*);
void sigintHandler(int sig);
int startUI();
void drawStartScreen();
int createDisplayThread(char* message);
void* displayThread(void* message);
void trimTrailingSpace(char* text);
void setLedState(unsigned char state);
int createLedThread();
void* tty_led(void*);
void ledThreadCleanup(void*);

// One status line (at most 255 characters, terminated): trimmed, then the
// LED state and the status text changed by the line's rule.
void handleStatusLine(char* line);
// The boxes a message is shown in: piece(i, text) for the i-th one. A
// backslash or line feed separates pieces, and a piece after a backslash
// loses its first character ("\n" inside a message starts a new box).
void forEachMessagePiece(const char* message,
                         void (*piece)(int index, const char* text, void* context), void* context);
// Stops the display thread after its current pass and joins it.
void stopDisplayThread();
// Runs what SIGINT asks for, when the handler has recorded it.
void handlePendingSignal();
// Sleeps ms milliseconds, handling a SIGINT that arrives meanwhile.
void pauseAfterLine(long ms);
// Reads the next status line from standard input as fgets would into a
// buffer of size bytes (a longer line comes as several). While it waits, a
// recorded SIGINT is handled within about 100 ms. false at the end of input.
bool readStatusLine(char* line, size_t size);
// False once graphicDeInit has closed the display path.
bool graphicsOpen();
