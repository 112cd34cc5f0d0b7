#pragma once

// The pictures of the windows, as XPM text; magenta is transparent.
extern const char* const SettingsGlyph[];
extern const char* const DeleteGlyph[];
extern const char* const DatabaseGlyph[];
extern const char* const TestGlyph[];
extern const char* const SaveGlyph[];
extern const char* const CancelGlyph[];
extern const char* const MainIcon32[];
extern const char* const MainIcon16[];
