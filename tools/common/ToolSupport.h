#pragma once

#include <wx/string.h>

class wxBitmap;
class wxButton;
class wxDialog;
class wxEvent;
class wxLocale;
class wxSingleInstanceChecker;
class wxWindow;

// What the three tools do alike at start and in their event filter; each
// passes its own names and sizes.
namespace ToolSupport
{
// The translation of a source text given as UTF-8.
wxString Tr(const char* utf8);

// Makes folder the working folder, quietly (not installed it stays).
void EnterWorkFolder(const char* folder);

// Replaces locale with one for language and loads the catalog; prints
// "ll <language>", and "false " when the catalog was not found.
bool SetLanguage(wxLocale*& locale, int language);

// True when another copy holds the lock; the user is told in a box.
bool AnotherInstanceRuns(wxSingleInstanceChecker& checker);

// The no-hardware box of a tool that cannot start.
void ShowNoHardware();

// A message box titled in the desktop's language (GTK's own box leaves a
// box with wx's default caption untitled). Returns the button pressed.
int ShowMessage(const wxString& text, long style, wxWindow* parent = nullptr);

// A save that could not be made: the user is told, the caller stays open.
void ShowSaveFailed(wxWindow* parent);

// Ends the modal loops of window's boxes, so that a window destroyed while
// one is open (the conversation ended) goes once the box has returned, not
// from inside its loop.
void EndModalChildren(wxWindow& window);

// Enter presses ok and Esc presses cancel, wherever the focus is in the
// dialog (a button with the focus answers Enter itself), as GTK's own
// dialogs do.
void SetDialogKeys(wxDialog& dialog, wxButton& ok, int cancelId);

// Global/port/num of the settings file: 4869 without the port element, 0
// when it has no num.
int ReadPort();
// Global/CurrentRun/TYPE through a buffer of size bytes (at most size - 1
// characters), empty when missing.
wxString ReadWorkType(int size);

// The event filter's Ctrl+Alt+I: shows aboutLine and returns 1 (consumed)
// for exactly Ctrl+Alt and the I key, -1 for every other event.
int FilterAboutKey(wxEvent& event, const wxString& aboutLine);

// Grows window (never shrinks it) until its client area holds what its
// sizer needs: under a window manager the title bar takes its share of a
// size given for the whole window.
void GrowToContents(wxWindow& window);

// Loads a picture if its file is there: no error box for a missing or bad
// file, an invalid bitmap instead. White becomes transparent when asked.
wxBitmap LoadBitmapQuietly(const char* path, int type, bool whiteTransparent = false);
}
