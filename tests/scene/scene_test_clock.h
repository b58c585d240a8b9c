// Frame time for scene tests.
#pragma once

void SetTestNow(float seconds);
