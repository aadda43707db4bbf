#pragma once

#include "fake_app.h"
#include "fixture_server.h"

#include <QByteArray>

// The build's development certificate (the one the host pins) and a second self-signed pair
// made once per test run, which nothing pins.
[[nodiscard]] FixtureServer::Tls pinned_tls();
[[nodiscard]] FixtureServer::Tls unpinned_tls();
[[nodiscard]] QByteArray pinned_sha256();

// Makes `origin` (a fixture's) the app's storage origin: the HTTP scope allows it and the pinned
// certificate is trusted on it, as the local build has it for https://127.0.0.1:8788.
void use_storage_origin(FakeApp &app, const QByteArray &origin);
