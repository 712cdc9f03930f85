#pragma once
// Free functions every part of the control calls: daily log file, registry
// access by full path, number and text helpers, Base64, sibling programs.
#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <optional>

#include "platform/messages.h"

namespace qv {

// Fill character of the system's Base64 (instead of "="). Every peer that
// exchanges such text (CTI server, telephony service) uses the same one.
constexpr char BASE64_FILL = '*';

// --- settings ----------------------------------------------------------------
// A TCP port from the environment variable `name`, else `fallback` (also
// when the variable is not a port number).
int Env_Port(const char *name, int fallback);

// --- log -------------------------------------------------------------------
// Log folder: the QV_LOG_DIR environment variable, else ~/Quorvane_Log.
// Never created here: without it logging is a silent no-op.
QString Log_Folder();
void Log_SetFolder(const QString &folder);  // empty restores the default
// One line "[Lnn][hh:mm:ss.zzz] text" in today's file (mode 0600). Control
// characters of `text` (CR, LF, TAB, other C0 and C1 controls, DEL, U+2028/9)
// are written as visible escapes, so one call is always exactly one line.
// A text longer than LOG_LINE_MAX_CHARS is written as its beginning and its
// length (Log_Excerpt), so no line can hold a thread for long.
void Log_Write(int level, const QString &text);
constexpr qsizetype LOG_LINE_MAX_CHARS = 65536;
// `text` itself when it has at most `maxChars` characters; else its first
// `maxChars` and " ...(총 N자)".
QString Log_Excerpt(const QString &text, qsizetype maxChars = LOG_LINE_MAX_CHARS);

// --- registry ----------------------------------------------------------------
// path: "HKEY_CURRENT_USER\\SOFTWARE\\RX730\\CTI Agent_OCX"; the root is compared
// case-insensitively, any other root text means HKEY_CURRENT_USER.
QString Reg_ReadString(const QString &path, const QString &name);
int Reg_ReadInteger(const QString &path, const QString &name);
void Reg_WriteString(const QString &path, const QString &name, const QString &text);
void Reg_WriteInteger(const QString &path, const QString &name, int value);

// --- text ------------------------------------------------------------------
QString Only_Digits(const QString &s);
QString Phone_Format(const QString &s);
// Base64 with the fill BASE64_FILL. The decoder takes whole groups of four
// characters and ignores a remainder of one to three; one or two fill
// characters end a group. A whole group holding anything else (a line break,
// a NUL, "=") makes the text undecodable: nullopt.
QByteArray Base64_EncodeBytes(QByteArrayView bytes);
std::optional<QByteArray> Base64_DecodeBytes(QByteArrayView b64);
// The same on the text's UTF-8 bytes; Base64_Decode is empty when the text
// does not decode.
QString Base64_Encode(const QString &text);
QString Base64_Decode(const QString &b64);
// Standard Base64 ("=" fill), bytes read as CP949.
QString Base64_DecodeText(const QString &s);
void Key_DigitOnly(QChar &key);
QString Sec_ToClock(int seconds);
QString Sec_ToKorean(int seconds);

// --- programs --------------------------------------------------------------
bool Process_Exists(const QString &exeName);
// Starts folder/name; `parameters` reach the program as one argument, never
// through a shell. mode "ONE" drops the parameters when no such process runs.
void Program_Run(const QString &folder, const QString &name, const QString &parameters,
                 const QString &mode);
void Process_Kill(const QString &exeName);
QString Window_GetText(HWND h);

}  // namespace qv
