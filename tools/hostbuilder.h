// The host builder: writes a complete host from a plain-text description.
#pragma once
