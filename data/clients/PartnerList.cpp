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

// The partner's own part of its search text, written into text.
void AppendPartnerSearchText(const TMySQLRow& p, QString& text) {
  for (int c = partner_col::kName; c <= partner_col::kCityId; ++c) {
    text += QLatin1Char(' ');
    text += c == partner_col::kFlag ? PaymentModeName(IntAt(&p, partner_col::kPayMode)) : TextAt(&p, c);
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
  // One buffer for every partner's text: a list of 100,000 is built in one pass.
  QString text;
  text.reserve(1024);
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
      text += QLatin1Char(' ');
      AppendCommaText(text, tags);
      partner->AdoptLocation(std::move(contracts.back()));
      contracts.pop_back();
    }
    partner->SearchText = UpperCased(text);
  }
  contracts.clear();
}

}  // namespace ledvik
