#include "data/clients/PartnerList.h"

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

// One buffer per partner, grown once: the text is built once per load for
// ten thousand partners.
QString PartnerSearchText(const TMySQLRow& p) {
  QString text;
  text.reserve(512);
  for (int c = partner_col::kName; c <= partner_col::kCityId; ++c) {
    text += QLatin1Char(' ');
    text += c == partner_col::kFlag ? PaymentModeName(IntAt(&p, partner_col::kPayMode)) : TextAt(&p, c);
  }
  return text;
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
  for (auto& row : partners) {
    auto* partner = static_cast<TPartnerDataObject*>(row.get());
    const int id = IntAt(partner, partner_col::kId);
    QString text = PartnerSearchText(*partner);
    // Contracts of lower client ids than this partner belong to no listed partner.
    while (!contracts.empty() && IntAt(contracts.back().get(), contract_col::kClientId) < id) contracts.pop_back();
    while (!contracts.empty() && IntAt(contracts.back().get(), contract_col::kClientId) == id) {
      TMySQLRow& contract = *contracts.back();
      for (const QString& tag : ContractTags(contract)) contract.AddTag(tag);
      text += QLatin1Char(' ');
      text += contract.TagsText();
      partner->AdoptLocation(std::move(contracts.back()));
      contracts.pop_back();
    }
    // Upper-cased in its own buffer.
    partner->SearchText = std::move(text).toUpper();
  }
  contracts.clear();
}

}  // namespace ledvik
