#pragma once
// Faults of the display units' serial lines for the operator: the serial-port layer tells by COM number
// when a line cannot be opened, hung up or carried bytes again, and every wall with units on that line is
// named in a device notice (platform/device_notice.h) of its own.
#include <cstdint>
#include <string>

#include "platform/serial_port.h"
#include "platform/words.h"

// A wall whose units are on the line; counted, so that a wall built again before its old record goes keeps
// its name. When its last count goes, a fault still told for it is withdrawn.
void NoteSerialLineWall(std::uint16_t comNumber, const std::string& wall);
void ForgetSerialLineWall(std::uint16_t comNumber, const std::string& wall);

// What a line names of a failed open of COM<comNumber>: the device path that was tried (a technician's
// ZEMB_COM<n> or [SerialPorts] setting, or the default), and why it would not open when it exists: the process
// that holds it (platform/holder_words.h) and how to free the port ("in use by another program, minicom
// (pid 1234); stopping it frees the port: kill -TERM 1234"; with those that hold it with it, "... (pids 1234 and
// 1240); stopping them frees the port: kill -TERM 1234 1240"), or the system's reason.
platform::WORDS SerialOpenDetail(unsigned comNumber, const platform::SERIAL_OPEN_ERROR& error);
// Why the open failed (platform::SerialOpenFault of its errno says which fault it is).
void ReportSerialLineOpenFailure(std::uint16_t comNumber, const platform::SERIAL_OPEN_ERROR& error);
void ReportSerialLineHungUp(std::uint16_t comNumber);
// Bytes passed on the line.
void ReportSerialLineWorks(std::uint16_t comNumber);
