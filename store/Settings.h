#pragma once

// Program-wide settings that are quoted in messages and the About box.
inline constexpr const char* supportAddress = "support@klarwerk.example";
inline constexpr const char* webAddress = "www.klarwerk.example";
inline constexpr const char* copyrightLine = "Copyright (C) 2026 Klarwerk";

// Text id of the contents page; every library holds it.
inline constexpr const char* startTopicId = "start";
