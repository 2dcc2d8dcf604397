#pragma once
// How a service of the fake authority's document families is registered: the request logged
// and paused, answered by the family's handler (a SOAP fault when it gives nothing back), then
// changed or held as scripted.

#include <QByteArray>

#include <functional>

namespace httplib {
class SSLServer;
struct Request;
struct Response;
}

namespace fakes {

using AnotaSefaz = std::function<void(const httplib::Request&)>;
using DepoisSefaz = std::function<void(const httplib::Request&, httplib::Response&)>;

// `caminho` is the path's pattern; `trata` takes the SOAP 1.2 body and gives the reply body.
void registraServicoSefaz(httplib::SSLServer& http, const char* caminho, const AnotaSefaz& anota,
                          const DepoisSefaz& depois, std::function<QByteArray(const QByteArray&)> trata);

}  // namespace fakes
