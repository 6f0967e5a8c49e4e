/*
 * Builds GL programs from sources that run on both desktop GL and ES, and sets their uniforms.
 * buildProgram() compiles both stages behind a version line chosen by isEs(), links them and
 * returns a program the caller owns, or 0 after logging the reason. A GL context must be current
 * throughout.
 */
#include "engine/render/gl_shader.h"

#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "engine/core/log.h"

namespace sl::gl {

bool isEs() {
  // Asked once and remembered, so the first call needs a current context and its answer holds for
  // the whole run.
  static const bool es = !epoxy_is_desktop_gl();
  return es;
}

namespace {

GLuint compile(std::string_view name, GLenum type, std::string_view body, std::string_view defines) {
  // The version line has to come first. ES fragment shaders have no default float precision, and
  // shadow samplers have none in either stage.
  std::string src = isEs() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                             "precision highp sampler2DShadow;\n"
                           : "#version 330 core\n";
  src += defines;
  src += body;
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed byte, so an empty log still reads as a valid string.
    std::vector<char> text(static_cast<size_t>(std::max(len, 1)));
    glGetShaderInfoLog(s, len, nullptr, text.data());
    log::error(std::string("Renderer: the ") + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader \"" +
               std::string(name) + "\" does not compile: " + text.data());
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint buildProgram(std::string_view name, std::string_view vertex, std::string_view fragment,
                    std::string_view defines) {
  GLuint vs = compile(name, GL_VERTEX_SHADER, vertex, defines);
  GLuint fs = compile(name, GL_FRAGMENT_SHADER, fragment, defines);
  // Both stages are compiled before this check, so errors in both get logged at once.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // The linked program no longer needs them; GL frees them once they are detached or the program
  // is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char text[1024] = {0};
    glGetProgramInfoLog(p, sizeof text, nullptr, text);
    log::error("Renderer: the shader \"" + std::string(name) + "\" does not link: " + text);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// glUniform writes to the program in use, so `p` must be current before any of these setters. An
// unknown name gives location -1, which GL silently ignores.
void set(GLuint p, const char* n, int v) { glUniform1i(glGetUniformLocation(p, n), v); }
void set(GLuint p, const char* n, float v) { glUniform1f(glGetUniformLocation(p, n), v); }
void set(GLuint p, const char* n, const glm::vec2& v) { glUniform2fv(glGetUniformLocation(p, n), 1, glm::value_ptr(v)); }
void set(GLuint p, const char* n, const glm::vec3& v) { glUniform3fv(glGetUniformLocation(p, n), 1, glm::value_ptr(v)); }
void set(GLuint p, const char* n, const glm::vec4& v) { glUniform4fv(glGetUniformLocation(p, n), 1, glm::value_ptr(v)); }
void set(GLuint p, const char* n, const glm::mat3& v) {
  glUniformMatrix3fv(glGetUniformLocation(p, n), 1, GL_FALSE, glm::value_ptr(v));
}
void set(GLuint p, const char* n, const glm::mat4& v) {
  glUniformMatrix4fv(glGetUniformLocation(p, n), 1, GL_FALSE, glm::value_ptr(v));
}

}  // namespace sl::gl
