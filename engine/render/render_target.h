#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/log.h"

namespace sl {

// A colour target with depth; multisampled when samples > 0 (renderbuffers),
// otherwise a colour texture that the composite pass samples, with depth
// only when asked (a resolve target needs none).
struct RenderTarget {
  GLuint fbo = 0, color = 0, texture = 0, depth = 0;
  glm::ivec2 size{0};
  int samples = 0;
  bool withDepth = true;
  int levels = 1;  // of the colour texture
  // Set before ensure: the colour texture in the window's byte order (B, G,
  // R, A), and rows top down like the window's where the driver can. A copy
  // into the window is then a plain memory copy on a software rasteriser
  // instead of a pass over every pixel (which costs as much as a filter).
  bool windowLayout = false;
  bool madeWindowLayout = false;
  // Rows top down where the driver can, in the usual byte order.
  bool rowsTopDown = false;
  bool madeRowsTopDown = false;
  bool topDown = false;  // what windowLayout or rowsTopDown got

  void release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteRenderbuffers(1, &color);
    if (texture) glDeleteTextures(1, &texture);
    if (depth) glDeleteRenderbuffers(1, &depth);
    fbo = color = texture = depth = 0;
    size = glm::ivec2(0);
  }
  bool ensure(glm::ivec2 want, int wantSamples, bool wantDepth = true, int wantLevels = 1) {
    if (fbo && want == size && wantSamples == samples && wantDepth == withDepth && wantLevels == levels &&
        windowLayout == madeWindowLayout && rowsTopDown == madeRowsTopDown) {
      return true;
    }
    release();
    madeWindowLayout = windowLayout;
    madeRowsTopDown = rowsTopDown;
    topDown = false;
    size = want;
    samples = wantSamples;
    withDepth = wantDepth;
    levels = wantLevels;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (samples > 0) {
      glGenRenderbuffers(1, &color);
      glBindRenderbuffer(GL_RENDERBUFFER, color);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    } else {
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      // Only the unsized format follows the data's order (a sized one gets
      // the driver's own); ES has no BGRA without an extension.
      const bool bgra = windowLayout && epoxy_is_desktop_gl();
      for (int l = 0; l < levels; ++l) {
        glTexImage2D(GL_TEXTURE_2D, l, bgra ? GL_RGBA : GL_RGBA8, std::max(1, size.x >> l), std::max(1, size.y >> l), 0,
                     bgra ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      }
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glBindTexture(GL_TEXTURE_2D, 0);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    if (withDepth) {
      glGenRenderbuffers(1, &depth);
      glBindRenderbuffer(GL_RENDERBUFFER, depth);
      // Depth alone: nothing draws with stencil, and a software rasteriser
      // clears a packed depth-stencil buffer's depth a pixel at a time to
      // keep the stencil bits, where a plain depth buffer is one fill.
      if (samples > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
      else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    const bool canFlip = epoxy_has_gl_extension("GL_MESA_framebuffer_flip_y") &&
                         (epoxy_gl_version() >= (epoxy_is_desktop_gl() ? 43 : 31) ||
                          epoxy_has_gl_extension("GL_ARB_framebuffer_no_attachments"));
    if ((windowLayout || rowsTopDown) && samples == 0 && canFlip) {
      glFramebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_FLIP_Y_MESA, GL_TRUE);
      topDown = true;
    }
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) {
      log::warning("Renderer: a " + std::to_string(size.x) + "x" + std::to_string(size.y) + " target with " +
                   std::to_string(samples) + " samples is not supported");
      release();
    }
    return ok;
  }
};

}  // namespace sl
