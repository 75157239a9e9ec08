#pragma once
// The generic payment CSV and the postal cheque notice (PEK) files into the
// group settlement's payment rows: read (data/import/PaymentFiles), each
// row's reference resolved to an invoice or a multi-invoice cheque, and a
// notice already booked under its postal transaction id left out.
#include <QString>

#include "data/import/PaymentFiles.h"

namespace ledvik {

class TMySQLHandler;

// What reading a payment file came to: a file that cannot be opened or read
// is not one without payments.
enum class TPaymentFileRead { Read, NoData, Unreadable };

// The rows of a CSV file (its first line a header); the rows are left
// untouched unless it answers Read (NoData: no line after the header).
TPaymentFileRead ImportPaymentCsv(TMySQLHandler& handler, const QString& fileName, const TCsvPositions& positions,
                                  TCSVRecordList& result);

// The rows of one notice file appended to result, the counters raised by
// its records (several files make one list). A file of one line is one
// payment without an id; in a longer one the first line is the header.
// False when the file cannot be read (nothing is added then). A notice whose
// earlier booking cannot be read is listed (and logged): the recording
// checks the id again inside its transaction, so it is never booked twice.
bool ImportPekFile(TMySQLHandler& handler, const QString& fileName, TCSVRecordList& result, int& identifiedCount,
                   int& recordCount, int& identifiedAmount, int& totalAmount);

}  // namespace ledvik
