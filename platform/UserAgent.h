#pragma once

#include <QString>

// The system part of the hub's User-Agent, as browsers name the system there, so that proxy logs
// and allow-lists can tell where a request comes from: "Windows NT 10.0; x64" or "X11; Linux x86_64".
QString UserAgentSystem();
