// The console's voice-assistant response builder: parts collected one command at a time and
// sent as one response.
#pragma once

#include <cstdint>

// The builder's limits.
constexpr uint32_t kOvVaMaxCaptions = 5;
constexpr uint32_t kOvVaMaxListItems = 10;

// Each part is kept as a heap copy until reinit. False when the part is refused: a caption or
// list item beyond the limit, a card field that already has its value, a missing text.
bool FAKE_Voice_Assistant_Add_Caption(const char *text, const char *token);
bool FAKE_Voice_Assistant_Add_DdcTitle(const char *text);
bool FAKE_Voice_Assistant_Add_DdcSubtitle(const char *text);
bool FAKE_Voice_Assistant_Add_DdcBody(const char *text);
bool FAKE_Voice_Assistant_Add_LdcTitle(const char *text);
bool FAKE_Voice_Assistant_Add_LdcSubtitle(const char *text);
bool FAKE_Voice_Assistant_Add_LdcItem(const char *number, const char *text);
bool FAKE_Voice_Assistant_Add_WdcTitle(const char *text);
bool FAKE_Voice_Assistant_Add_WdcSubtitle(const char *text);
// Encodes the assembled response (it carries no request id) and sends it to the simulated
// assistant's client; false when it could not be encoded. Nothing is sent while the simulated
// assistant is off.
bool FAKE_Voice_Assistant_Add_Dispatch();
// Frees every part and empties the counts.
void FAKE_Voice_Assistant_Reinit();
