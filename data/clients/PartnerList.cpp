#include "data/clients/PartnerList.h"

#include "core/TextUtils.h"
#include "core/Vocabulary.h"
#include "core/db/RowAccess.h"
#include "data/PartnerDataObject.h"

namespace ledvik {

namespace {

QString Padded(const QString& text, int width) { return text.leftJustified(width, QLatin1Char(' '), false); }

QString InvoiceKindTag(int kind) {
  switch (kind) {
    case 0: return QStringLiteral("normál számla");
    case 1: return QStringLiteral("távszámla    ");
    case 2: return QStringLiteral("e-számla     ");
    default: return QString();
  }
}

// The partner's own part of its search text, its values' UTF-8 copied into
// text as the rows hold them.
void AppendPartnerSearchText(const TMySQLRow& p, QByteArray& text) {
  for (int c = partner_col::kName; c <= partner_col::kCityId; ++c) {
    text += ' ';
    if (c == partner_col::kFlag)
      text += PaymentModeName(IntAt(&p, partner_col::kPayMode)).toUtf8();
    else
      p.AppendUtf8(c, text);
  }
}

}  // namespace

QStringList ContractTags(const TMySQLRow& c) {
  using namespace contract_col;
  return {Padded(TextAt(&c, kCtrNr), 10),
          Padded(TextAt(&c, kLocationDate), 10),
          InvoiceKindTag(IntAt(&c, kEInvoice)),
          Padded(LocationStatusName(TextAt(&c, kStatus)), 34),
          Padded(IntAt(&c, kBillingOmit) == 1 ? QStringLiteral("számlázás felfüggesztve") : QString(), 23),
          TextAt(&c, kAddress).replace(QLatin1Char(';'), QLatin1Char(' '))};
}

void MergePartnerList(TRowList& partners, TRowList& contracts) {
  // One buffer for every partner's text, built and upper-cased in UTF-8 as
  // the search text keeps it: a list of 100,000 is built in one pass.
  QByteArray text;
  text.reserve(1024);
  QString tagText;
  for (auto& row : partners) {
    auto* partner = static_cast<TPartnerDataObject*>(row.get());
    const int id = IntAt(partner, partner_col::kId);
    text.resize(0);
    AppendPartnerSearchText(*partner, text);
    // Contracts of lower client ids than this partner belong to no listed partner.
    while (!contracts.empty() && IntAt(contracts.back().get(), contract_col::kClientId) < id) contracts.pop_back();
    while (!contracts.empty() && IntAt(contracts.back().get(), contract_col::kClientId) == id) {
      TMySQLRow& contract = *contracts.back();
      const QStringList tags = ContractTags(contract);
      contract.AddTags(tags);
      tagText.resize(0);
      AppendCommaText(tagText, tags);
      text += ' ';
      text += tagText.toUtf8();
      partner->AdoptLocation(std::move(contracts.back()));
      contracts.pop_back();
    }
    partner->SearchText.SetUtf8(UpperCasedUtf8(text));
  }
  contracts.clear();
}

}  // namespace ledvik
