#pragma once
// The demo's point-of-sale database: company 1's point-of-sale parameters with the login of a
// document-manager server, point of sale 1 ("Caixa 01", the server prints), and coupon
// kSeedCupom in typing: two items, paid in cash, with its NFC-e access key.

#include "erp/Erp.h"

#include <QString>

namespace erp {

inline constexpr int kSeedCupom = 7001;

struct LoginPontoDeVenda {
    QString host, porta, grupo, usuario, senha, delimitador = QStringLiteral("|");
};

// The company's CNPJ there (digits).
QString cnpjPontoDeVenda();
// The access key of a coupon of company 1, series 1 (model 65, normal emission).
QString chaveCupomSeed(long long numero);

void seedPontoDeVenda(Connection& conn, const LoginPontoDeVenda& login);

}  // namespace erp
