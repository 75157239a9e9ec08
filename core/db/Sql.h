#pragma once
// A statement as the connection sends it: its text, a twin of the text with
// every secret masked (the only form that reaches the log and the audit
// table), and the error of a statement the builder refused to make. A string
// literal converts; a text the program builds itself (a column list, a
// fragment of its own constants) is made a statement only by Trusted(), so a
// search lists every one; values go in through Sql() (SqlBuilder.h).
#include <QString>
#include <QStringList>
#include <QStringView>

namespace ledvik {

class TSql {
 public:
  TSql() = default;
  // A statement or part written out in the source, or a constant of it.
  TSql(const char* text) : TSql(QString::fromUtf8(text), 0) {}  // NOLINT: literals convert
  TSql(const QString& text, const QString& shown) : text_(text) {
    if (shown != text) {
      shown_ = shown;
      masked_ = true;
    }
  }
  // A text the program built from its own constants, never from a value.
  static TSql Trusted(const QString& text) { return TSql(text, 0); }
  // Never from a QString by itself: a text is a statement only as Trusted().
  TSql(const QString&) = delete;
  // A secret literal: the statement carries it, the twin shows '***'.
  static TSql Secret(const QString& literal, const QStringList& forms) {
    TSql s(literal, QStringLiteral("'***'"));
    for (const QString& f : forms)
      if (!f.isEmpty()) s.secrets_ << f;
    return s;
  }
  // A statement that must not be sent; error says why.
  static TSql Refused(const QString& error) {
    TSql s;
    s.error_ = error.isEmpty() ? QStringLiteral("Hibás SQL utasítás") : error;
    return s;
  }
  // A text (such as a server message quoting the statement) with every
  // secret of this statement masked.
  QString Redact(QString text) const {
    for (const QString& f : secrets_) text.replace(f, QStringLiteral("***"));
    return text;
  }

  const QString& text() const { return text_; }
  // The twin is held apart only while it differs (a secret masked): a
  // statement without one is built, kept and sent as one text.
  const QString& shown() const { return masked_ ? shown_ : text_; }
  bool masked() const { return masked_; }
  bool isEmpty() const { return text_.isEmpty(); }
  // Empty unless the builder refused the statement.
  const QString& error() const { return error_; }
  bool ok() const { return error_.isEmpty(); }

  TSql& operator+=(const TSql& other) {
    if (other.masked_ && !masked_) {
      shown_ = text_;
      masked_ = true;
    }
    if (masked_) shown_ += other.shown();
    text_ += other.text_;
    if (!other.secrets_.isEmpty()) secrets_ += other.secrets_;
    if (error_.isEmpty()) error_ = other.error_;
    return *this;
  }
  friend TSql operator+(TSql a, const TSql& b) { return a += b; }
  // A part of the program's own text (the builder's constant runs).
  TSql& AppendTrusted(QStringView text) {
    text_ += text;
    if (masked_) shown_ += text;
    return *this;
  }
  TSql& AppendTrusted(QLatin1StringView text) {
    text_ += text;
    if (masked_) shown_ += text;
    return *this;
  }
  void Reserve(qsizetype size) { text_.reserve(size); }

 private:
  TSql(const QString& text, int) : text_(text) {}

  QString text_;
  QString shown_;  // only while masked_
  bool masked_ = false;
  QStringList secrets_;
  QString error_;
};

// The head of a statement: its verb in upper case ("SELECT", "INSERT",
// "UPDATE", "DELETE", "REPLACE", ...) and the table it writes, in lower case
// ("" for a statement that writes none). Read from the statement's start,
// which holds no value: values come after the target table.
QString StatementVerb(const QString& statement);
QString StatementTarget(const QString& statement);
// INSERT, UPDATE, DELETE and REPLACE: the statements the audit table records.
bool IsDataChanging(const QString& statement);

}  // namespace ledvik
