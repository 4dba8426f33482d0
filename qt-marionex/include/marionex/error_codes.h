/*
 * Gives each failure code one spelling, shared by the code that reports it and the code that
 * compares it. Clients receive the quoted text, so changing it alters the protocol, whereas
 * renaming a constant does not.
 */
#pragma once

// The codes a failed response carries under "error"."code".
namespace marionex::errors
{

inline constexpr char ParseError[] = "PARSE_ERROR";
inline constexpr char InvalidType[] = "INVALID_TYPE";
inline constexpr char MissingParam[] = "MISSING_PARAM";
inline constexpr char InvalidParams[] = "INVALID_PARAMS";
inline constexpr char InvalidCommand[] = "INVALID_COMMAND";
inline constexpr char ElementNotFound[] = "ELEMENT_NOT_FOUND";
inline constexpr char InvocationFailed[] = "INVOCATION_FAILED";
inline constexpr char PropertyNotFound[] = "PROPERTY_NOT_FOUND";
inline constexpr char PropertyReadOnly[] = "PROPERTY_READ_ONLY";
inline constexpr char Timeout[] = "TIMEOUT";
inline constexpr char ScreenshotFailed[] = "SCREENSHOT_FAILED";

}  // namespace marionex::errors
