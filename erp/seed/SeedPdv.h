#pragma once
// The demo's point-of-sale database: company 1's point-of-sale parameters with the login of a
// document-manager server, point of sale 1 ("Caixa 01", the server prints), and coupon
// kSeedCupom in typing: two items, paid in cash, with its NFC-e access key.

#include "erp/Erp.h"

#include <QString>

namespace erp {

inline constexpr int kSeedCupom = 7001;
// The coupon of point of sale 1 to be issued as a CF-e through its SAT: a named customer, an
// item with discounts and one with an increase, paid by a card operation, a typed card and cash.
inline constexpr int kSeedCupomSat = 7002;

struct LoginPontoDeVenda {
    QString host, porta, grupo, usuario, senha, delimitador = QStringLiteral("|");
    // The port of point of sale 1's SAT server on that host; none when empty.
    QString portaSat = QString();
};

// The company's CNPJ there (digits).
QString cnpjPontoDeVenda();
// The access key of a coupon of company 1, series 1 (model 65, normal emission).
QString chaveCupomSeed(long long numero);

void seedPontoDeVenda(Connection& conn, const LoginPontoDeVenda& login);

}  // namespace erp
