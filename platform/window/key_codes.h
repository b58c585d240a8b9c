// SDL key codes to Windows virtual-key codes.
#pragma once

namespace zep {

// The virtual-key code of an SDL key (SDL_Keycode value), or 0 when it has none.
int VirtualKeyFromSdl(int sdlKeycode);

}  // namespace zep
