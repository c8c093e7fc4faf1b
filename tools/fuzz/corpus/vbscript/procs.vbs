Function F(ByVal n, m)
  If n <= 1 Then F = 1 Else F = n * F(n - 1, m)
  m = m & "x"
End Function
Call Brenko.Aufruf("A")
Brenko.Var("X") = F(5, z) & Replace(Split("a b c")(1), "b", "c")
ReDim Preserve q(2, 3)
